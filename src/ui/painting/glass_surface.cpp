/*
 * Paints a glass shape behind its child widgets, the shape being fixed by the factory function
 * that made the widget. The shape decides shadowMargin(), and both the contents margins and
 * glassRect() follow from it, so layout and painting agree on where the glass lies. The navigation
 * shadow is kept between paints and dropped on a resize.
 */
#include "ui/painting/glass_surface.h"

#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/scene_backing.h"

#include <QPainter>

namespace {

constexpr double kNavShadowBlur = 18;
constexpr double kNavShadowDrop = 6;
constexpr double kNavShadowOpacity = 0.4;

}  // namespace

GlassSurface::GlassSurface(Shape shape, bool tinted, double radius, QWidget* parent)
    : QWidget(parent), shape_(shape), tinted_(tinted), radius_(radius) {
    setAttribute(Qt::WA_TranslucentBackground);
    const int margin = shadowMargin();
    setContentsMargins(margin, margin, margin, margin);
}

// Without a live glass effect the tint is not drawn; the choice is kept so
// callers can state it once.
GlassSurface* GlassSurface::capsule(bool tinted, QWidget* parent) {
    // A capsule's radius is worked out from its size when painted, so the 0 plays no part in
    // drawing.
    return new GlassSurface(Shape::capsule, tinted, 0, parent);
}

GlassSurface* GlassSurface::panel(double radius, QWidget* parent) {
    return new GlassSurface(Shape::panel, false, radius, parent);
}

GlassSurface* GlassSurface::nav(QWidget* parent) {
    return new GlassSurface(Shape::nav, false, GlassPainter::kNavRadius, parent);
}

GlassSurface* GlassSurface::backedPanel(double radius, QWidget* parent) {
    return new GlassSurface(Shape::backedPanel, false, radius, parent);
}

int GlassSurface::shadowMargin() const {
    // 18 * 1.5 + 6 = 33 on every side. The drop needs its share only below, but an even margin
    // keeps the glass in the middle of the widget.
    return shape_ == Shape::nav ? static_cast<int>(kNavShadowBlur * 1.5 + kNavShadowDrop) : 0;
}

QRectF GlassSurface::glassRect() const {
    const int margin = shadowMargin();
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

void GlassSurface::resizeEvent(QResizeEvent* event) {
    // The kept shadow was made from the old glass rectangle; without this it would stay at the old
    // size and place.
    shadow_.reset();
    QWidget::resizeEvent(event);
}

void GlassSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    const QRectF glass = glassRect();
    switch (shape_) {
    case Shape::capsule: GlassPainter::paintCapsule(painter, glass, scheme); break;
    case Shape::panel: GlassPainter::paintPanel(painter, glass, radius_, scheme); break;
    case Shape::backedPanel: SceneBacking::paintPanel(painter, glass, radius_, scheme); break;
    case Shape::nav:
        // Built on the first paint that needs it. Its colour is black in either scheme, so a
        // change of scheme need not drop it.
        if (!shadow_)
            shadow_.emplace(GlassPainter::roundedPath(glass, radius_), QColor::fromRgbF(0, 0, 0, kNavShadowOpacity),
                            kNavShadowBlur, QPointF(0, kNavShadowDrop));
        shadow_->paint(painter);
        GlassPainter::paintNav(painter, glass, scheme);
        break;
    }
}
