#pragma once

#include "core/gallery_item.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class MoviePlayer;
class QLabel;
class QAbstractButton;
class QVariantAnimation;
class ThumbnailSource;
class VideoPlayerWidget;

// The large preview of the featured capture at the top of the gallery: the
// fitted thumbnail of a photo, or a movie's still with a play button until
// the movie plays, then the movie player; on black at an aspect of 1.6 (at
// most 460 pt tall), over a bar with the capture's date, its kind and size,
// and the Edit, Share, Folder and Delete actions. It takes no space when
// nothing is featured. The play button asks for the movie (playRequested);
// opening and closing the player is the tab's job, and the card shows the
// player while it holds the featured movie.
//
// The card paints its own shape, its black and a still (with the busy dots
// or the failure symbol meanwhile): no widget is made for a still and
// nothing is masked, so the tab's first frame has no clipped or translucent
// full-height fills to draw.
class HeroCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kAspect = 1.6;
    static constexpr int kMaxMediaHeight = 460;

    HeroCard(MoviePlayer& player, ThumbnailSource& thumbnails, QWidget* parent = nullptr);

    const std::optional<GalleryItem>& item() const { return item_; }
    void setItem(const std::optional<GalleryItem>& item);

    // The movie player's view; none until a featured movie is first played.
    VideoPlayerWidget* videoView() const { return video_; }
    // The button over a movie's still.
    QAbstractButton* playButton() const { return play_; }
    // What the card shows of a featured photo, or of a movie not playing, now.
    enum class PhotoShowing { none, picture, failure, loading };
    PhotoShowing photoShowing() const;
    QLabel* dateLabel() const { return date_; }
    QLabel* sizeLabel() const { return size_; }
    // Edit, Share, Folder, Delete.
    QList<QAbstractButton*> actions() const { return actions_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // A capsule action of the bar.
    static QAbstractButton* makeAction(const QString& symbol, const QString& title, bool destructive, QWidget* parent);

Q_SIGNALS:
    void editRequested(const GalleryItem& item);
    void shareRequested(const GalleryItem& item);
    void revealRequested(const GalleryItem& item);
    void deleteRequested(const GalleryItem& item);
    void playRequested(const GalleryItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int mediaHeight(int width) const;
    QRect innerRect() const;
    void placeMedia();
    void paintPhoto(QPainter& painter, const QRect& inner);
    // The player holds the featured movie: its view shows instead of the still.
    bool movieOpen() const;
    void showMovieOrStill();
    void updateAccessibleName();

    QPointer<ThumbnailSource> thumbnails_;
    MoviePlayer& player_;
    std::optional<GalleryItem> item_;
    QWidget* media_;  // holds the movie's view, and is named while a photo loads
    VideoPlayerWidget* video_ = nullptr;
    QAbstractButton* play_ = nullptr;
    QVariantAnimation* busyCycle_;  // the busy dots' cycle, running while a photo loads
    QWidget* bar_;
    QLabel* date_;
    QLabel* size_;
    QList<QAbstractButton*> actions_;
};
