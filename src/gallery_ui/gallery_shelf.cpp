/*
 * Picks a shelf's wording and symbol name by its kind; the section matters only for a photo
 * library shelf, where every section other than hidden gets the trash symbol.
 */
#include "gallery_ui/gallery_shelf.h"

QString GalleryShelf::title() const {
    switch (kind_) {
    case Kind::captures: return QStringLiteral("All Captures");
    case Kind::deleted: return QStringLiteral("Recently Deleted");
    case Kind::photos: return PhotosAlbums::toRaw(section_);
    }
    return {};
}

QString GalleryShelf::symbol() const {
    switch (kind_) {
    case Kind::captures: return QStringLiteral("square.grid.2x2");
    case Kind::deleted: return QStringLiteral("trash");
    case Kind::photos:
        return section_ == PhotosAlbums::Section::hidden ? QStringLiteral("eye.slash") : QStringLiteral("trash");
    }
    return {};
}
