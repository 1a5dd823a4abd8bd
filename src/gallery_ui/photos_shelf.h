#pragma once

#include "library/photos_albums.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>

class QGridLayout;
class QLabel;
class ThinkingDots;

// One asset of a photo library section: its picture filling a 4:3 tile, and a
// badge with the movie glyph for a video. A picture that arrives for an entry
// the tile no longer shows is dropped.
class PhotosThumbnail final : public QWidget {
    Q_OBJECT

public:
    PhotosThumbnail(const PhotosAlbums::Entry& entry, PhotosAlbums& albums, QWidget* parent = nullptr);

    const PhotosAlbums::Entry& entry() const { return entry_; }
    void setEntry(const PhotosAlbums::Entry& entry);
    const QImage& image() const { return image_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 3 / 4; }
    QSize sizeHint() const override { return {160, 120}; }

Q_SIGNALS:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();

    PhotosAlbums::Entry entry_;
    QPointer<PhotosAlbums> albums_;
    QImage image_;
};

// A read-only section of the photo library (the hidden assets): the access
// sentence with a lock when the library is closed to us, busy dots while it
// loads, the assets' tiles, or "Nothing hidden." when there are none.
class PhotosShelf final : public QWidget {
    Q_OBJECT

public:
    enum class Showing { unavailable, loading, grid, nothing };

    explicit PhotosShelf(PhotosAlbums& albums, QWidget* parent = nullptr);

    void setSection(PhotosAlbums::Section section);
    Showing showing() const { return showing_; }
    QString message() const;
    QList<PhotosThumbnail*> tiles() const { return tiles_; }

private:
    void follow();

    PhotosAlbums& albums_;
    PhotosAlbums::Section section_ = PhotosAlbums::Section::hidden;
    Showing showing_ = Showing::nothing;
    std::array<QWidget*, 4> pages_{};
    QLabel* unavailable_;
    ThinkingDots* dots_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    QLabel* nothing_;
    QList<PhotosThumbnail*> tiles_;
};
