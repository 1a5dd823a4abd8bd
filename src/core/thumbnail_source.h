#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// Where thumbnail views get their pictures: asking never waits, and `changed`
// tells the views when the picture of a file arrived, failed or went. The
// library's thumbnail cache is one; the visual kit's views take any.
class ThumbnailSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The picture of `url`, or a null image after starting its load.
    virtual QImage thumbnail(const QString& url, bool isVideo) = 0;
    virtual bool contains(const QString& url) const = 0;
    virtual bool isFailed(const QString& url) const = 0;

Q_SIGNALS:
    // A picture arrived for `url`, or its load failed, or it was forgotten.
    void changed(const QString& url);
};
