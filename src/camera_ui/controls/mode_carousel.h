#pragma once

#include "core/capture_mode.h"
#include "platform/desktop/color_scheme.h"

#include <QTransform>
#include <QWidget>

#include <optional>

class AnimatedValue;
class OrluneState;

// The mode wheel: the six mode names on a horizontal drum, the selected one
// upright in the middle, its neighbours turned away, shrunk and faded. It
// writes only the state's mode: a click on a name selects it, a swipe across
// the wheel moves one step (never wrapping). Each name rests on a backing of
// its own, so it reads whatever the picture behind the band. Whoever changes the mode (menus,
// profiles, the menu-bar panel), the drum turns to it with a spring. While a
// recording runs the wheel is dimmed and ignores clicks and swipes.
class ModeCarousel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 50;
    static constexpr double kMinStep = 62;
    // A drag shorter than this is a click.
    static constexpr double kSwipeDistance = 12;
    static constexpr double kBusyOpacity = 0.4;
    static constexpr double kPerspective = 0.6;

    // How an item d steps from the middle of the drum (fractional while the
    // drum turns) is drawn with neighbours `step` apart: moved sideways, turned
    // about its vertical centre line, scaled and faded; items are painted in
    // rising z.
    struct ItemGeometry {
        double offset;
        double angle;  // degrees
        double scale;
        double opacity;
        double z;
    };
    static ItemGeometry geometry(double d, double step);
    // The distance between neighbouring names for a wheel width.
    static double step(double width, double maxItemWidth);
    // The ink of a mode that is not selected, `opacity` faded with its
    // distance: the secondary text colour faded, yet never below the
    // readable contrast on the name's backing over any scene, in either scheme.
    static QColor sideInk(ColorScheme scheme, double opacity);

    ModeCarousel(OrluneState& state, double maxItemWidth, QWidget* parent = nullptr);

    bool isBusy() const;
    // Where the drum stands: the index of the name in the middle, fractional
    // while it turns.
    double drumPosition() const;
    // The index whose name is drawn under a point, frontmost first; none where
    // no visible name is.
    std::optional<int> itemAt(QPointF point) const;
    // Where an item's name is drawn (its turned outline's bounds).
    QRectF itemBounds(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont labelFont() const;
    QSizeF itemSize(int index) const;
    bool showsWand(int index) const;
    QTransform itemTransform(int index) const;
    void modeChanged(CaptureMode mode);
    void busyChanged();

    OrluneState& state_;
    double maxItemWidth_;
    AnimatedValue* drum_;
    std::optional<QPointF> pressAt_;
};
