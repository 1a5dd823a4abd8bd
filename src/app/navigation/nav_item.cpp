/*
 * Paints one side column tab as a tinted symbol. The selected state picks the ink, and changes of
 * state or accent lead to a repaint. The item only reserves room for the marker, which the column
 * draws and moves.
 */
#include "app/navigation/nav_item.h"

#include "ui/controls/accent_tick.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QPainter>

namespace {

constexpr double kSymbolPoints = 17;

}  // namespace

NavItem::NavItem(NavTab tab, bool selected, QWidget* parent) : QAbstractButton(parent), tab_(tab), selected_(selected) {
    setFocusPolicy(Qt::NoFocus);
    setToolTip(title(tab));
    setAccessibleName(title(tab));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
}

void NavItem::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void NavItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor color = selected_ ? Palette::accentInk(this) : Palette::chrome().in(this);
    const QRectF symbolArea(kMarkerColumn, 0, width() - kMarkerColumn, height());
    const int box = SymbolIcons::glyphBox(kSymbolPoints);
    // Centres the symbol in the space right of the marker column: at width 38 the centre is x
    // 20.5. Dividing by 2.0 keeps the half point of an odd box.
    const QPointF corner = symbolArea.center() - QPointF(box / 2.0, box / 2.0);
    painter.drawPixmap(corner, SymbolIcons::tinted(symbol(tab_), QSize(box, box), color, devicePixelRatioF()));
}
