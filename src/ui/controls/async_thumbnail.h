#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

// The uncached thumbnail view of any file: loads the picture off the main
// thread each time it is shown or given another file, and keeps it only while
// shown. A plain area until a picture arrives; a file that gives none leaves
// the plain area.
class AsyncThumbnail final : public QWidget {
    Q_OBJECT

public:
    // Produces the picture of a file, or a null image; runs on a worker thread.
    using Loader = std::function<QImage(const QString& path)>;

    explicit AsyncThumbnail(Loader loader, const QString& url = {}, QWidget* parent = nullptr);

    const QString& url() const { return url_; }
    void setUrl(const QString& url);
    const QImage& image() const { return image_; }
    // Rounds the corners of the placeholder and the picture by `radius` px
    // (square at 0, the start).
    void setCornerRadius(double radius);

Q_SIGNALS:
    // A load for the current file ended (with or without a picture).
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startLoad();

    Loader loader_;
    QString url_;
    QImage image_;
    quint64 generation_ = 0;  // loads for an earlier file or showing are ignored
    double cornerRadius_ = 0;
};
