#pragma once

#include "gallery_ui/gallery_shelf.h"

#include <QHash>
#include <QList>
#include <QWidget>

// The capsule of chips at the head of the gallery's strip that picks the
// shelf: all captures, Recently Deleted, hidden photos. Only the chosen chip
// shows its title. A tap, on the chosen chip too, reports the chip's shelf.
class ShelfPicker final : public QWidget {
    Q_OBJECT

public:
    explicit ShelfPicker(QWidget* parent = nullptr);

    static const QList<GalleryShelf>& chips();

    const GalleryShelf& shelf() const { return shelf_; }
    void setShelf(const GalleryShelf& shelf);
    // Where a chip is drawn (tests click it).
    QRect chipRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void tapped(const GalleryShelf& shelf);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<QRect> layoutChips() const;
    // A chip title's width, measured once per title and font: the layout and
    // every paint ask for it, and measuring shapes the text anew each time.
    int titleWidth(const QString& title) const;

    mutable QHash<QString, int> titleWidths_;

    GalleryShelf shelf_ = GalleryShelf::captures();
};
