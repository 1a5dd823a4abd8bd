#pragma once

#include "core/gallery_item.h"

#include <QWidget>

#include <optional>

class MoviePlayer;
class QLabel;
class QPushButton;
class Thumbnail;
class ThumbnailSource;
class VideoPlayerWidget;

// The large preview of the featured capture at the top of the gallery: the
// movie player for a movie, the fitted thumbnail for a photo, on black at an
// aspect of 1.6 (at most 460 pt tall), over a bar with the capture's date,
// its kind and size, and the Edit, Share, Folder and Delete actions. It takes
// no space when nothing is featured. Loading the player is the tab's job.
class HeroCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kAspect = 1.6;
    static constexpr int kMaxMediaHeight = 460;

    HeroCard(MoviePlayer& player, ThumbnailSource& thumbnails, QWidget* parent = nullptr);

    const std::optional<GalleryItem>& item() const { return item_; }
    void setItem(const std::optional<GalleryItem>& item);

    // The movie player's view; none until a movie is first featured.
    VideoPlayerWidget* videoView() const { return video_; }
    Thumbnail* photoView() const { return photo_; }
    QLabel* dateLabel() const { return date_; }
    QLabel* sizeLabel() const { return size_; }
    // Edit, Share, Folder, Delete.
    QList<QPushButton*> actions() const { return actions_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // A capsule action of the bar.
    static QPushButton* makeAction(const QString& symbol, const QString& title, bool destructive, QWidget* parent);

Q_SIGNALS:
    void editRequested(const GalleryItem& item);
    void shareRequested(const GalleryItem& item);
    void revealRequested(const GalleryItem& item);
    void deleteRequested(const GalleryItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int mediaHeight(int width) const;
    void placeMedia();

    ThumbnailSource& thumbnails_;
    MoviePlayer& player_;
    std::optional<GalleryItem> item_;
    QWidget* media_;
    VideoPlayerWidget* video_ = nullptr;
    Thumbnail* photo_ = nullptr;
    QWidget* bar_;
    QLabel* date_;
    QLabel* size_;
    QList<QPushButton*> actions_;
};
