#pragma once

#include "ui/painting/soft_shadow.h"

#include <QWidget>

#include <optional>

// A container drawn on glass: put content in it through its layout. Three
// shapes: the capsule of small controls (GlassCapsule), a rounded panel of a
// given radius (GlassPanel) and the navigation column's glass with its shadow
// (NavGlass), and a rounded panel on the scene backing for text over the live
// picture (SceneBacking). The navigation glass keeps room around it for its shadow: its
// contents margins include that room, and glassRect() is where the glass is.
class GlassSurface : public QWidget {
    Q_OBJECT

public:
    enum class Shape { capsule, panel, nav, backedPanel };

    static GlassSurface* capsule(bool tinted, QWidget* parent = nullptr);
    static GlassSurface* panel(double radius, QWidget* parent = nullptr);
    static GlassSurface* nav(QWidget* parent = nullptr);
    static GlassSurface* backedPanel(double radius, QWidget* parent = nullptr);

    Shape shape() const { return shape_; }
    bool isTinted() const { return tinted_; }
    double radius() const { return radius_; }

    // Room kept on each side for the shadow (0 for capsules and panels).
    int shadowMargin() const;
    QRectF glassRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    GlassSurface(Shape shape, bool tinted, double radius, QWidget* parent);

    Shape shape_;
    bool tinted_;
    double radius_;
    std::optional<SoftShadow> shadow_;
};
