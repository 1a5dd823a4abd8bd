/*
 * Draws a tab that grows from a bare symbol into a titled capsule. selected_ flips at once, while
 * selection_ runs between 0 and 1 and drives the look. sizeHint() and paintEvent() both read that
 * value, so the room the layout gives and what is drawn change together.
 */
#include "app/navigation/tab_button.h"

#include "ui/controls/accent_tick.h"
#include "ui/animated_value.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kSymbolPoints = 12;
constexpr double kTitleSize = 12;
constexpr double kSpacing = 5;
constexpr double kPaddingSelected = 14;
constexpr double kPaddingPlain = 12;
constexpr double kPaddingVertical = 8;

// Blends all four channels, alpha included: t of 0 gives a, 1 gives b and 0.5 the midpoint.
QColor mix(const QColor& a, const QColor& b, double t) {
    const auto lerp = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

}  // namespace

TabButton::TabButton(NavTab tab, bool selected, QWidget* parent)
    : QAbstractButton(parent), tab_(tab), selected_(selected), selection_(new AnimatedValue(selected ? 1 : 0, this)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title(tab));
    connect(selection_, &AnimatedValue::changed, this, [this] {
        // The size hint depends on the animated value, so the layout must be told at each step, or
        // the title would have no room.
        updateGeometry();
        update();
    });
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

void TabButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    selection_->animateTo(selected ? 1 : 0, Timing::spring(0.32, 0.78));
}

QFont TabButton::titleFont() const {
    QFont font = this->font();
    font.setPixelSize(static_cast<int>(kTitleSize));
    font.setWeight(QFont::DemiBold);
    return font;
}

double TabButton::titleWidth() const { return QFontMetricsF(titleFont()).horizontalAdvance(title(tab_)); }

QSize TabButton::sizeHint() const {
    // The spring may overshoot, and up to 1.2 of it shows in the width: padding is 12 at 0, 14 at
    // 1 and 14.4 at 1.2. Negative values count as 0.
    const double s = std::clamp(selection_->value(), 0.0, 1.2);
    const double padding = kPaddingPlain + (kPaddingSelected - kPaddingPlain) * s;
    const double titlePart = std::max(0.0, (kSpacing + titleWidth()) * s);
    // The title's font height counts even while the title is hidden, so the button's height
    // doesn't jump during the change.
    const double contentHeight = std::max<double>(SymbolIcons::glyphBox(kSymbolPoints), QFontMetricsF(titleFont()).height());
    return QSize(static_cast<int>(std::ceil(2 * padding + SymbolIcons::glyphBox(kSymbolPoints) + titlePart)),
                 static_cast<int>(std::ceil(2 * kPaddingVertical + contentHeight)));
}

void TabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Capped at 1, unlike in sizeHint(), because the value is also used as an opacity and a colour
    // blend.
    const double s = std::clamp(selection_->value(), 0.0, 1.0);
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    // The title is accent text on glass: the scheme's readable shade of the accent.
    const QColor color = mix(Palette::dim().resolved(scheme), Palette::accentInk(scheme), s);

    if (s > 0) {
        painter.save();
        painter.setOpacity(s);
        painter.fillPath(GlassPainter::capsulePath(QRectF(rect())), Palette::surface().resolved(scheme));
        painter.restore();
    }

    const double padding = kPaddingPlain + (kPaddingSelected - kPaddingPlain) * s;
    const int box = SymbolIcons::glyphBox(kSymbolPoints);
    const QRectF symbolRect(padding, (height() - box) / 2.0, box, box);
    painter.drawPixmap(symbolRect.topLeft(),
                       SymbolIcons::tinted(symbol(tab_), QSize(box, box), color, devicePixelRatioF()));

    if (s > 0) {
        painter.setOpacity(s);
        painter.setFont(titleFont());
        painter.setPen(color);
        // The title gets whatever width is left after the symbol, so it is uncovered gradually as
        // the button widens.
        const QRectF titleRect(symbolRect.right() + kSpacing, 0, width() - symbolRect.right() - kSpacing, height());
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title(tab_));
    }
}
