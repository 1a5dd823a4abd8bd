#pragma once

#include "gallery_ui/gallery_shelf.h"
#include "ui/controls/choice_capsule.h"

#include <QList>

// The capsule of chips at the head of the gallery's strip that picks the
// shelf: all captures, Recently Deleted, hidden photos. Only the chosen chip
// shows its title. A tap, on the chosen chip too, reports the chip's shelf.
class ShelfPicker final : public ChoiceCapsule {
    Q_OBJECT

public:
    explicit ShelfPicker(QWidget* parent = nullptr);

    // The shelves of the chips, in order.
    static const QList<GalleryShelf>& shelves();

    const GalleryShelf& shelf() const { return shelf_; }
    void setShelf(const GalleryShelf& shelf);

Q_SIGNALS:
    void tapped(const GalleryShelf& shelf);

private:
    GalleryShelf shelf_ = GalleryShelf::captures();
};
