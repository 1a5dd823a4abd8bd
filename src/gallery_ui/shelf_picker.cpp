/*
 * Offers the gallery's shelves as a row of chips. shelves() is the single source of their order,
 * so a chip's index is also its shelf's index. A tap only emits tapped() and leaves shelf_ as it
 * is; setShelf() is what changes it.
 */
#include "gallery_ui/shelf_picker.h"

#include "ui/painting/fonts.h"

namespace {

QList<ChoiceCapsule::Choice> shelfChoices() {
    QList<ChoiceCapsule::Choice> choices;
    for (const GalleryShelf& shelf : ShelfPicker::shelves()) choices.append({shelf.title().toUpper(), shelf.symbol()});
    return choices;
}

}  // namespace

ShelfPicker::ShelfPicker(QWidget* parent)
    : ChoiceCapsule(shelfChoices(), CapsuleButton::Size::caption, Fit::hugging, parent) {
    setObjectName(QStringLiteral("shelfPicker"));
    for (CapsuleButton* chip : chips()) chip->setFont(captionFont(chip, 9, QFont::Black, 0.8));
    setTitleOnlyWhenLit(true);
    setSelected(static_cast<int>(shelves().indexOf(shelf_)));
    connect(this, &ChoiceCapsule::chosen, this, [this](int index) { Q_EMIT tapped(shelves().at(index)); });
}

const QList<GalleryShelf>& ShelfPicker::shelves() {
    // Static, so shelfChoices() can use it before the base class is constructed, and the returned
    // reference stays valid.
    static const QList<GalleryShelf> all{GalleryShelf::captures(), GalleryShelf::deleted(),
                                         GalleryShelf::photos(PhotosAlbums::Section::hidden)};
    return all;
}

void ShelfPicker::setShelf(const GalleryShelf& shelf) {
    if (shelf == shelf_) return;
    shelf_ = shelf;
    // A shelf without a chip gives the index −1.
    setSelected(static_cast<int>(shelves().indexOf(shelf_)));
}
