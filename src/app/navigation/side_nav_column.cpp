/*
 * Lays out the icon and tabs in a glass column, keeps a marker on the chosen tab and lets the
 * whole column be dragged. The item for tab_ decides where the marker goes; markerY_ carries that
 * height, while offsetX_ and offsetY_ carry the drag displacement. Their changed signals move the
 * marker or call reposition(), which adds the offset to the centred place in area_. One event
 * filter on the column, glass, icon and items turns presses into drags. Positioning waits until
 * placeIn() supplies a valid area.
 */
#include "app/navigation/side_nav_column.h"

#include "app/navigation/app_icon_button.h"
#include "app/navigation/nav_item.h"
#include "ui/controls/accent_tick.h"
#include "ui/animated_value.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/glass_surface.h"
#include "ui/painting/palette.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kMarkerWidth = 3;
constexpr int kMarkerHeight = 20;

// The accent capsule that marks the selected item.
class SelectionMarker : public QWidget {
public:
    explicit SelectionMarker(QWidget* parent) : QWidget(parent) {
        // Without this the marker would take presses meant for the item under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        resize(kMarkerWidth, kMarkerHeight);
        connect(&Palette::accentTick(), &AccentTick::versionChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(GlassPainter::capsulePath(QRectF(rect())), Palette::accent());
    }
};

class Divider : public QWidget {
public:
    Divider() {
        setFixedSize(26, 1);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::hairline().in(this)); }
};

}  // namespace

double SideNavColumn::snappedHeight(double y) {
    // Both comparisons are strict: an offset of 130 returns to 0, while 131 goes to 260 and -131
    // to -260.
    if (y < -kRestDistance / 2) return -kRestDistance;
    if (y > kRestDistance / 2) return kRestDistance;
    return 0;
}

SideNavColumn::SideNavColumn(NavTab tab, QWidget* parent)
    : QWidget(parent),
      tab_(tab),
      glass_(GlassSurface::nav()),
      markerY_(new AnimatedValue(0, this)),
      offsetX_(new AnimatedValue(0, this)),
      offsetY_(new AnimatedValue(0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(QStringLiteral("Drag to move \u2014 it snaps to the top, middle or bottom"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(glass_);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // The glass keeps its own room for the shadow in its contents margins.
    const int shadow = glass_->shadowMargin();
    auto* column = new QVBoxLayout(glass_);
    column->setContentsMargins(6, 14, 6, 14);
    column->setSpacing(4);
    // The shadow margin counts on both sides, so the visible glass stays 50 wide: a margin of 20
    // makes the widget 90.
    glass_->setFixedWidth(static_cast<int>(kGlassWidth) + 2 * shadow);

    icon_ = new AppIconButton(22, 5.5, QSize(38, 38));
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    connect(icon_, &AppIconButton::clicked, this, [this] {
        BrandMenu::show(icon_->markFrame(), true, [this](BrandMenuAction action) { Q_EMIT brandMenuActionChosen(action); },
                        this);
    });
    addDivider(column);
    addGroup(column, {NavTab::camera, NavTab::screen});
    addDivider(column);
    addGroup(column, {NavTab::gallery});
    addDivider(column);
    addGroup(column, {NavTab::settings});

    marker_ = new SelectionMarker(glass_);
    // The marker is outside the layout: moveMarker() places it, and raising it keeps it above the
    // items.
    marker_->raise();

    connect(markerY_, &AnimatedValue::changed, this, [this](double y) { marker_->move(marker_->x(), qRound(y)); });
    connect(offsetX_, &AnimatedValue::changed, this, &SideNavColumn::reposition);
    connect(offsetY_, &AnimatedValue::changed, this, &SideNavColumn::reposition);
    // The children are watched as well, so a drag can begin on an item or the icon, not just on
    // bare glass.
    installEventFilter(this);
    glass_->installEventFilter(this);
    icon_->installEventFilter(this);
}

void SideNavColumn::addDivider(QVBoxLayout* column) {
    // The layout adds its own spacing of 4 between widgets, so a spacer of 4 makes the gap 8.
    column->addSpacing(8 - column->spacing());
    column->addWidget(new Divider, 0, Qt::AlignHCenter);
    column->addSpacing(8 - column->spacing());
}

void SideNavColumn::addGroup(QVBoxLayout* column, std::initializer_list<NavTab> tabs) {
    for (const NavTab each : tabs) {
        auto* item = new NavItem(each, each == tab_);
        item->setObjectName(toRaw(each));
        column->addWidget(item);
        item->installEventFilter(this);
        connect(item, &NavItem::clicked, this, [this, each] {
            tab_ = each;
            for (NavItem* other : items_) other->setSelected(other->tab() == each);
            moveMarker(true, 0.3, 0.82);
            // Emitted for a click on the current tab too. setTab() doesn't emit, so a listener can
            // call it without a loop.
            Q_EMIT tabChosen(each);
        });
        items_.push_back(item);
    }
}

NavItem* SideNavColumn::item(NavTab tab) const {
    for (NavItem* each : items_)
        if (each->tab() == tab) return each;
    return nullptr;
}

void SideNavColumn::setTab(NavTab tab) {
    if (tab == tab_) return;
    tab_ = tab;
    for (NavItem* each : items_) each->setSelected(each->tab() == tab);
    moveMarker(true, 0.34, 0.74);
}

double SideNavColumn::markerTargetY() const {
    // Relies on tab_ having an item in items_; item() gives null for a tab that was never added.
    const NavItem* selected = item(tab_);
    // QRect::center() rounds down for an even height, hence the extra half. An item at y 100 and
    // 42 high has centre 120, so the target is 110.5, rounded to 111, with 11 points free above
    // and below the marker.
    return selected->geometry().center().y() - kMarkerHeight / 2.0 + 0.5;
}

void SideNavColumn::moveMarker(bool animated, double response, double damping) {
    const NavItem* selected = item(tab_);
    marker_->move(selected->geometry().x() + (NavItem::kMarkerColumn - kMarkerWidth) / 2, marker_->y());
    // A hidden column takes the target at once, so no glide is left to run when it appears.
    if (animated && isVisible()) markerY_->animateTo(markerTargetY(), Timing::spring(response, damping));
    else markerY_->setImmediately(markerTargetY());
    marker_->move(marker_->x(), qRound(markerY_->value()));
}

QPointF SideNavColumn::navOffset() const { return {offsetX_->value(), offsetY_->value()}; }

QRect SideNavColumn::glassGeometry() const {
    const int shadow = glass_->shadowMargin();
    return geometry().adjusted(shadow, shadow, -shadow, -shadow);
}

QRect SideNavColumn::markerGeometry() const { return QRect(glass_->mapTo(this, marker_->pos()), marker_->size()); }

void SideNavColumn::placeIn(const QRect& area) {
    area_ = area;
    // The layouts run now, inner one first, because the marker reads the item's geometry and
    // reposition() reads the size hint.
    if (glass_->layout()) glass_->layout()->activate();
    if (layout()) layout()->activate();
    moveMarker(false, 0, 0);
    reposition();
}

void SideNavColumn::reposition() {
    // The area is invalid until placeIn() is called, so earlier offset changes move nothing.
    if (!area_.isValid()) return;
    const QSize size = sizeHint();
    resize(size);
    const int shadow = glass_->shadowMargin();
    const QPointF offset = navOffset();
    // Subtracting the shadow puts the glass, not the widget's edge, at the inset: with a shadow of
    // 20 the widget starts at -4 and the glass at 16.
    move(area_.x() + kLeadingInset - shadow + qRound(offset.x()),
         area_.y() + (area_.height() - size.height()) / 2 + qRound(offset.y()));
}

bool SideNavColumn::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest && area_.isValid()) {
        // A changed layout can move the item and alter the column's height, so both marker and
        // centring are worked out again.
        moveMarker(false, 0, 0);
        reposition();
    }
    return handled;
}

bool SideNavColumn::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        // The marker follows its item when the layout places it.
        if (watched == item(tab_) && !markerY_->isAnimating()) moveMarker(false, 0, 0);
        break;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        pressed_ = true;
        // Global coordinates are needed because the column moves under the pointer, which would
        // shift local ones during the drag.
        pressPoint_ = mouse->globalPosition();
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressed_) break;
        const QPointF translation = mouse->globalPosition() - pressPoint_;
        // The threshold is a straight-line distance: a move of (6, 8) is exactly 10 and starts the
        // drag. Shorter moves leave the press a normal click.
        if (!dragging_ && std::hypot(translation.x(), translation.y()) >= kDragThreshold) {
            dragging_ = true;
            // The press now belongs to the drag, not to the item under it.
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) button->setDown(false);
        }
        if (dragging_) {
            // Movement is added to the last resting place. From -260, a pull of 100 downwards
            // gives -160, which is still beyond -130 and snaps back to -260.
            offsetX_->setImmediately(anchor_.x() + translation.x());
            offsetY_->setImmediately(anchor_.y() + translation.y());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        pressed_ = false;
        if (dragging_) {
            endDrag();
            // The release is swallowed, so the button under the pointer doesn't also count it as a
            // click.
            return true;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void SideNavColumn::endDrag() {
    dragging_ = false;
    const double height = snappedHeight(offsetY_->value());
    // The anchor takes the final height at once, not the springing value, and its x is always 0
    // because the column returns to the leading edge.
    anchor_ = QPointF(0, height);
    const Timing spring = Timing::spring(0.34, 0.72);
    offsetX_->animateTo(0, spring);
    offsetY_->animateTo(height, spring);
}
