#pragma once

#include "library/photos_albums.h"

#include <QString>

// Which collection the gallery shows below the strip's header: the captures,
// Recently Deleted, or a section of the photo library.
class GalleryShelf {
public:
    enum class Kind { captures, deleted, photos };

    static GalleryShelf captures() { return {Kind::captures, PhotosAlbums::Section::hidden}; }
    static GalleryShelf deleted() { return {Kind::deleted, PhotosAlbums::Section::hidden}; }
    static GalleryShelf photos(PhotosAlbums::Section section) { return {Kind::photos, section}; }

    Kind kind() const { return kind_; }
    // Meaningful for `photos` only.
    PhotosAlbums::Section section() const { return section_; }

    // "All Captures", "Recently Deleted", or the section's name.
    QString title() const;
    // The symbol of the shelf's chip.
    QString symbol() const;

    friend bool operator==(const GalleryShelf& a, const GalleryShelf& b) {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::photos || a.section_ == b.section_);
    }

private:
    GalleryShelf(Kind kind, PhotosAlbums::Section section) : kind_(kind), section_(section) {}
    Kind kind_;
    PhotosAlbums::Section section_;
};
