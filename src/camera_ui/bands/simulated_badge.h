#pragma once

#include "core/capture_mode.h"
#include "ui/sheets/window_session.h"

#include <QWidget>

class AnimatedValue;
class OrluneState;
class Popover;
class QLabel;

// The orange "SIMULATED" capsule of the top strip, for the modes whose effect
// is computed rather than captured: slo-mo, portrait and cinematic. Resting
// the pointer on it opens a popover below it that says why. In the other
// modes it has no size and draws nothing.
class SimulatedBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr int kReasonWidth = 260;

    SimulatedBadge(OrluneState& state, WindowSession session, QWidget* parent = nullptr);

    static bool isShown(CaptureMode mode);
    // Why the mode is simulated; empty for the modes without a badge.
    static QString reason(CaptureMode mode);

    bool showsReason() const;
    Popover* reasonPopover() const { return popover_; }
    QString reasonText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    void modeChanged(CaptureMode mode);
    void setShowReason(bool show);

    OrluneState& state_;
    Popover* popover_;
    QLabel* reasonLabel_;
    AnimatedValue* presence_;  // fades the badge in when its mode comes
};
