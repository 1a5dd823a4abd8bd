/*
 * Draws a capsule holding a symbol, a name and a chevron in one row, and measures that same row
 * for its size hint. The name is kept as the button's own text, the highlight only picks the
 * colour, and an animated value between 0 and 1 sets the chevron's angle. Setters store the new
 * state and schedule a repaint; paintEvent() derives the whole picture from that state.
 */
#include "camera_ui/look_pickers/look_capsule_button.h"

#include "ui/animated_value.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kPaddingX = 12;
constexpr double kPaddingY = 7;
constexpr double kSpacing = 6;
constexpr double kSymbolSize = 11;
constexpr double kChevronSize = 8;

}  // namespace

LookCapsuleButton::LookCapsuleButton(const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), turn_(new AnimatedValue(0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Without a focus policy, a click on the capsule leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Each step of the animation schedules a repaint, which reads the new angle.
    connect(turn_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void LookCapsuleButton::setName(const QString& name) {
    if (name == text()) return;
    setText(name);
    updateGeometry();
    update();
}

// The highlight changes only the colour, so unlike setName() this needs no new layout.
void LookCapsuleButton::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
}

QColor LookCapsuleButton::labelColor() const { return highlighted_ ? Palette::accentInk(this) : Palette::chrome().in(this); }

void LookCapsuleButton::setOpen(bool open) { turn_->animateTo(open ? 1 : 0, Timing::spring(0.3, 0.8)); }

// Shared by sizeHint() and paintEvent(): the measured and the drawn text must use the same font,
// or the row no longer fits its capsule.
QFont LookCapsuleButton::labelFont() const {
    QFont font = QWidget::font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Adds up the row that paintEvent() draws, so a change to one needs the same change in the other.
// Paddings and gaps take 2 * 12 + 2 * 6 = 36 of the width, and the rest is the two glyph boxes and
// the text. Both sums are rounded up so that a fraction of a pixel is not cut off.
QSize LookCapsuleButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    const double width = 2 * kPaddingX + SymbolIcons::glyphBox(kSymbolSize) + kSpacing +
                         metrics.horizontalAdvance(text()) + kSpacing + SymbolIcons::glyphBox(kChevronSize);
    const double height = 2 * kPaddingY + std::max<double>(metrics.height(), SymbolIcons::glyphBox(kSymbolSize));
    return QSizeF(std::ceil(width), std::ceil(height)).toSize();
}

void LookCapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    GlassPainter::paintCapsule(painter, QRectF(rect()), Palette::colorSchemeOf(this));

    const QColor colour = labelColor();
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const int symbolBox = SymbolIcons::glyphBox(kSymbolSize);
    const int chevronBox = SymbolIcons::glyphBox(kChevronSize);
    const double textWidth = metrics.horizontalAdvance(text());
    // Centres the row in the actual width. At the hinted width it starts about 12 from the left
    // edge, and extra width is split evenly between both sides.
    double x = (width() - (symbolBox + kSpacing + textWidth + kSpacing + chevronBox)) / 2;
    const double middle = height() / 2.0;

    painter.drawPixmap(QPointF(x, middle - symbolBox / 2.0),
                       SymbolIcons::tinted(symbol_, QSize(symbolBox, symbolBox), colour, devicePixelRatioF()));
    x += symbolBox + kSpacing;
    painter.setFont(font);
    painter.setPen(colour);
    // The box is 1 wider than the measured text to leave slack for rounding; the step to the
    // chevron does not count that extra.
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += textWidth + kSpacing;

    // The origin moves to the chevron's centre, so the rotation turns it in place. A value of 0.5
    // gives 90 degrees, and 1 gives 180, pointing up.
    painter.translate(x + chevronBox / 2.0, middle);
    painter.rotate(180.0 * turn_->value());
    painter.drawPixmap(QPointF(-chevronBox / 2.0, -chevronBox / 2.0),
                       SymbolIcons::tinted(QStringLiteral("chevron.down"), QSize(chevronBox, chevronBox), colour,
                                           devicePixelRatioF()));
}
