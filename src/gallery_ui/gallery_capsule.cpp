/*
 * Paints a push button in two passes: the rounded fill in bands, then the glyph and title over it
 * with a second painter. sizeHint() and paintEvent() work out the content's width by the same
 * rule, so a change to one belongs in the other.
 */
#include "gallery_ui/gallery_capsule.h"

#include "gallery_ui/banded_paint.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSidePadding = 10;
constexpr int kIconSpacing = 4;
constexpr double kRadius = 12;
// The rounded ends' anti-aliased edges are several spans a row; a capsule
// painted whole is enough spans for Qt to hand the fill to its thread pool.
constexpr int kBandRows = 10;

}  // namespace

GalleryCapsule::GalleryCapsule(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    QFont medium = font();
    medium.setWeight(QFont::Medium);
    setFont(medium);
}

void GalleryCapsule::setColours(const QColor& ink, const QColor& fill) {
    // Setting the same colours again costs no repaint.
    if (ink == ink_ && fill == fill_) return;
    ink_ = ink;
    fill_ = fill;
    update();
}

void GalleryCapsule::setVerticalPadding(int pixels) {
    verticalPadding_ = pixels;
    updateGeometry();
}

QSize GalleryCapsule::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    int height = metrics.height();
    if (!icon().isNull()) {
        // The gap counts only between a glyph and a title; a glyph alone is as wide as its icon.
        width += iconSize().width() + (text().isEmpty() ? 0 : kIconSpacing);
        height = std::max(height, iconSize().height());
    }
    return {width + 2 * kSidePadding, height + 2 * verticalPadding_};
}

void GalleryCapsule::paintEvent(QPaintEvent*) {
    const QRectF box = QRectF(rect());
    // A box 20 high gets radius 10, a full half circle at each end; from 24 up it stays at 12.
    const double radius = std::min(kRadius, box.height() / 2);
    QColor fill = fill_;
    // A pressed button shows a denser fill: alpha 0.3 becomes 0.48, while 0.8 would pass 1 and is
    // capped.
    if (isDown()) fill.setAlphaF(std::min(1.0, fill.alphaF() * 1.6));
    BandedPaint::paint(*this, kBandRows, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
    });

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The glyph and the title, centred together.
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const bool hasIcon = !icon().isNull();
    const int contentWidth = textWidth + (hasIcon ? iconSize().width() + (text().isEmpty() ? 0 : kIconSpacing) : 0);
    // In a button 100 wide, a 16 pixel glyph, the gap of 4 and a title of 50 make 70, so the glyph
    // starts at 15 and the title at 35.
    int x = (width() - contentWidth) / 2;
    if (hasIcon) {
        const QRect iconBox(QPoint(x, (height() - iconSize().height()) / 2), iconSize());
        icon().paint(&painter, iconBox, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x += iconSize().width() + kIconSpacing;
    }
    painter.setPen(ink_);
    painter.setFont(font());
    // One pixel wider than measured, because the advance is rounded to whole pixels and drawText
    // clips to its rectangle.
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
