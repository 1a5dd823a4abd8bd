#pragma once

#include "camera/devices/capture_capabilities.h"
#include "core/orlune_control.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <optional>
#include <vector>

class AnimatedValue;
class GlassSurface;
class HardwareReadout;
class OrluneState;
class QScrollArea;

// One round quick-control button: the control's glyph on a disc, its title
// and, where the control has one, its current value. A click steps the
// control in the state; the disc is lit while the control is on. A control
// the camera cannot use is dimmed, explains why in its tooltip and ignores
// clicks and hovering.
class ControlButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double kDisabledOpacity = 0.42;
    static constexpr double kHoverTiltDegrees = 8;
    static constexpr double kHoverPerspective = 0.5;
    static constexpr double kHoverScale = 1.06;
    // How far the title and the value line may shrink to fit their width
    // before they are cut with an ellipsis.
    static constexpr double kTitleSmallestScale = 0.8;
    static constexpr double kValueSmallestScale = 0.75;

    // One line of text as drawn in a given width: at its natural size when it
    // fits, else shrunk as far as needed (down to the smallest scale), and
    // only then cut short with an ellipsis.
    struct LineFit {
        QString text;
        double scale = 1;
    };
    static LineFit fitLine(const QString& text, const QFont& font, double width, double smallestScale);

    ControlButton(OrluneControl control, OrluneState& state, QWidget* parent = nullptr);

    OrluneControl control() const { return control_; }

    // Why the camera cannot use this control; none when it can.
    void setUnavailable(const std::optional<QString>& reason);
    const std::optional<QString>& unavailable() const { return unavailable_; }

    bool isHovering() const { return hovering_; }
    // The whole button's opacity: dimmed while unavailable.
    double opacity() const { return unavailable_ ? kDisabledOpacity : 1.0; }
    // Where the disc is drawn, in the disc's own coordinates about its
    // centre: tilted back and grown a little while hovered, else identity.
    QTransform discTransform() const;
    // The value line as shown; none when the control has none or is unavailable.
    std::optional<QString> valueText() const;
    QColor symbolColor() const;
    // The title and value line as they are drawn at the button's width.
    LineFit titleFit() const;
    std::optional<LineFit> valueFit() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHovering(bool hovering);
    void step();
    void settingChanged();
    QFont titleFont() const;
    QFont valueFont() const;

    OrluneControl control_;
    OrluneState& state_;
    std::optional<QString> unavailable_;
    bool hovering_ = false;
    AnimatedValue* hover_;
};

// The panel of quick controls over the bottom of the picture: the camera's
// readout above a four-column grid of one button per control, on the scene
// backing (so its text reads over any picture), in a scroll view whose height depends on the room the picture leaves, never
// taller than the room it is given. It shows while the state's cluster is
// expanded and is absent otherwise.
//
// It comes and goes at once, without a fade: over the live picture, which is
// painted again with every camera frame, any opacity between 0 and 1 (an
// opacity effect, or a cached picture drawn faded) leaves the scroll view's
// content unpainted on X11, the panel an empty box.
class ControlCluster : public QWidget {
    Q_OBJECT

public:
    static constexpr int kColumns = 4;
    static constexpr double kRadius = 22;

    explicit ControlCluster(OrluneState& state, QWidget* parent = nullptr);

    // The tallest the scroll view may be: two rows of buttons below the
    // readout when fewer than three would fit in 42 % of `available`, else three.
    static int maxScrollHeight(double available);

    void setCapabilities(const CaptureCapabilities& capabilities);
    // The height of the area the cluster lives in, and the most the panel
    // may be tall there; the scroll view gives way to stay within it.
    void setAvailable(double available, int tallest = QWIDGETSIZE_MAX);
    double available() const { return available_; }

    const std::vector<ControlButton*>& buttons() const { return buttons_; }
    ControlButton* button(OrluneControl control) const;
    HardwareReadout* readout() const { return readout_; }
    QScrollArea* scrollArea() const { return scroll_; }
    bool isPresent() const { return !isHidden(); }

private:
    void syncExpanded();
    void syncScrollHeight();

    OrluneState& state_;
    double available_ = 0;
    int tallest_ = QWIDGETSIZE_MAX;
    GlassSurface* panel_;
    QScrollArea* scroll_;
    QWidget* content_;
    HardwareReadout* readout_;
    std::vector<ControlButton*> buttons_;
};
