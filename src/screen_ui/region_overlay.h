#pragma once

#include "screen/region_picking.h"
#include "screen/region_selection_model.h"
#include "ui/sheets/floating_panel.h"

#include <QImage>

#include <optional>

class AppPreferences;
class QMenu;
class QScreen;

// The overlay of one screen while a region is picked: above everything
// (override-redirect), covering its screen, drawing the dimmed surroundings,
// the outline, the readouts, the crosshair and, while a rectangle is held,
// the grips and the confirm bar. Without a compositor a live overlay cannot
// be see-through: it shows a still of its screen taken just before it
// appeared.
class RegionOverlay : public FloatingPanel {
    Q_OBJECT

public:
    RegionOverlay(QScreen* screen, const RegionPicking::Confirmation& confirmation, std::optional<QImage> still,
                  AppPreferences& preferences, bool canHideIcons, WindowSession session);
    ~RegionOverlay() override;

    const RegionSelectionModel& model() const { return model_; }
    const std::optional<QImage>& still() const { return still_; }
    QScreen* overlayScreen() const { return screen_; }

    // The options menu with its three headings and five settings; "Hide
    // desktop icons" is offered only where the desktop lets us hide them.
    static QMenu* makeOptionsMenu(AppPreferences& preferences, bool canHideIcons, QWidget* parent);

Q_SIGNALS:
    // The pick ended with a rectangle (points of this screen, origin
    // top-left), or with none when it was cancelled.
    void pickEnded(const std::optional<QRectF>& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void act(const RegionSelectionModel::Outcome& outcome);

    QScreen* screen_;
    std::optional<QImage> still_;
    AppPreferences& preferences_;
    const bool canHideIcons_;
    RegionSelectionModel model_;
};

// A 25 × 25-point crosshair at the screen's scale with a clear centre square,
// its hot spot at (12, 12) points.
QCursor alignedCrosshair(qreal scale);
