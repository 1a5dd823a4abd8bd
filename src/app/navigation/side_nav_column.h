#pragma once

#include "app/navigation/brand_menu.h"
#include "app/navigation/nav_tab.h"

#include <QPointF>
#include <QWidget>

#include <vector>

class AnimatedValue;
class AppIconButton;
class GlassSurface;
class NavItem;
class QVBoxLayout;

// The side navigation: a narrow glass column at the leading edge, vertically
// centred, with the application icon and the tabs in three groups (camera and
// screen; gallery; settings). A selection marker glides to the chosen tab. The
// user can drag the column; on release it springs to the nearest of three
// resting places: the centre, 260 points above it or 260 points below.
class SideNavColumn : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLeadingInset = 16;
    static constexpr double kGlassWidth = 50;
    static constexpr double kRestDistance = 260;
    static constexpr double kDragThreshold = 10;

    // The resting height a drag ending at a vertical offset snaps to: beyond
    // 130 points above or below the centre it goes 260 that way, otherwise
    // back to the centre.
    static double snappedHeight(double verticalOffset);

    explicit SideNavColumn(NavTab tab, QWidget* parent = nullptr);

    NavTab tab() const { return tab_; }
    void setTab(NavTab tab);

    // Places the column at the leading edge of an area of its parent,
    // vertically centred, displaced by the current offset.
    void placeIn(const QRect& area);

    QPointF navOffset() const;
    QPointF navAnchor() const { return anchor_; }
    bool isDragging() const { return dragging_; }

    // The glass column's rectangle in the parent's coordinates.
    QRect glassGeometry() const;
    // Where the selection marker currently is, in the column's coordinates.
    QRect markerGeometry() const;

    AppIconButton* iconButton() const { return icon_; }
    NavItem* item(NavTab tab) const;

Q_SIGNALS:
    void tabChosen(NavTab tab);
    void brandMenuActionChosen(BrandMenuAction action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void addGroup(QVBoxLayout* column, std::initializer_list<NavTab> tabs);
    void addDivider(QVBoxLayout* column);
    void reposition();
    double markerTargetY() const;
    void moveMarker(bool animated, double response, double damping);
    void endDrag();

    NavTab tab_;
    GlassSurface* glass_;
    AppIconButton* icon_;
    QWidget* marker_;
    std::vector<NavItem*> items_;
    AnimatedValue* markerY_;
    AnimatedValue* offsetX_;
    AnimatedValue* offsetY_;
    QPointF anchor_;
    QPointF pressPoint_;
    bool pressed_ = false;
    bool dragging_ = false;
    QRect area_;
};
