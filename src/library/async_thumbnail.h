#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The uncached thumbnail view of any file: loads the picture off the main
// thread each time it is shown or given another file, and keeps it only while
// shown. A plain area until a picture arrives; a file that gives none leaves
// the plain area.
class AsyncThumbnail final : public QWidget {
    Q_OBJECT

public:
    explicit AsyncThumbnail(const QString& url = {}, QWidget* parent = nullptr);

    const QString& url() const { return url_; }
    void setUrl(const QString& url);
    const QImage& image() const { return image_; }

    // The picture of a file: a photo at most 1024 px, upright; failing that a
    // movie's first frame at most 240 × 240; else a null image.
    static QImage load(const QString& path);

Q_SIGNALS:
    // A load for the current file ended (with or without a picture).
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startLoad();

    QString url_;
    QImage image_;
    quint64 generation_ = 0;  // loads for an earlier file or showing are ignored
};
