#include "gallery_ui/shelf_picker.h"

#include "gallery_ui/capture_cells.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadding = 2;
constexpr int kSpacing = 2;
constexpr int kGlyph = 10;
constexpr int kChipHeight = 4 + 12 + 4;

QFont titleFont(const QWidget* picker) { return captionFont(picker, 9, QFont::Black, 0.8); }

}  // namespace

ShelfPicker::ShelfPicker(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shelfPicker"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const QList<GalleryShelf>& ShelfPicker::chips() {
    static const QList<GalleryShelf> all{GalleryShelf::captures(), GalleryShelf::deleted(),
                                         GalleryShelf::photos(PhotosAlbums::Section::hidden)};
    return all;
}

void ShelfPicker::setShelf(const GalleryShelf& shelf) {
    if (shelf == shelf_) return;
    shelf_ = shelf;
    updateGeometry();
    update();
}

int ShelfPicker::titleWidth(const QString& title) const {
    const QFont font = titleFont(this);
    const QString key = font.key() + QLatin1Char('|') + title;
    auto found = titleWidths_.constFind(key);
    if (found == titleWidths_.constEnd()) found = titleWidths_.insert(key, QFontMetrics(font).horizontalAdvance(title));
    return *found;
}

QList<QRect> ShelfPicker::layoutChips() const {
    QList<QRect> rects;
    int x = kPadding;
    for (const GalleryShelf& chip : chips()) {
        const bool chosen = chip == shelf_;
        int width = kGlyph;
        if (chosen) width += 4 + titleWidth(chip.title().toUpper()) + 2;
        width += 2 * (chosen ? 9 : 7);
        rects.append(QRect(x, kPadding, width, kChipHeight));
        x += width + kSpacing;
    }
    return rects;
}

QRect ShelfPicker::chipRect(int index) const { return layoutChips().value(index); }

QSize ShelfPicker::sizeHint() const {
    const QList<QRect> rects = layoutChips();
    return {rects.last().right() + 1 + kPadding, kChipHeight + 2 * kPadding};
}

void ShelfPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    const QRectF capsule = QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3);
    const double radius = capsule.height() / 2;
    painter.setBrush(Palette::recess().resolved(scheme));
    painter.setPen(QPen(Palette::hairline().resolved(scheme), 0.6));
    painter.drawRoundedRect(capsule, radius, radius);
    const QList<QRect> rects = layoutChips();
    for (int index = 0; index < rects.size(); ++index) {
        const GalleryShelf& chip = chips().at(index);
        const bool chosen = chip == shelf_;
        const QRect box = rects.at(index);
        const QColor ink = chosen ? QColor(Qt::black) : Palette::dim().resolved(scheme);
        if (chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::accent());
            painter.drawRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
        }
        const int x = box.left() + (chosen ? 9 : 7);
        painter.drawPixmap(x, box.center().y() - kGlyph / 2,
                           CaptureCells::symbol(chip.symbol(), QSize(kGlyph, kGlyph), ink, devicePixelRatioF()));
        if (chosen) {
            painter.setFont(titleFont(this));
            painter.setPen(ink);
            painter.drawText(QRect(x + kGlyph + 4, box.top(), box.right() - x - kGlyph - 4, box.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, chip.title().toUpper());
        }
    }
}

void ShelfPicker::mouseReleaseEvent(QMouseEvent* event) {
    const QList<QRect> rects = layoutChips();
    for (int index = 0; index < rects.size(); ++index)
        if (rects.at(index).contains(event->position().toPoint())) {
            Q_EMIT tapped(chips().at(index));
            return;
        }
}
