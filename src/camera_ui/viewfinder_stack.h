#pragma once

#include "camera_ui/capture_flight.h"
#include "camera_ui/preview_look.h"
#include "camera_ui/viewfinder.h"
#include "camera_ui/viewfinder_fallback.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class CaptureControls;
class CaptureCore;
class ControlCluster;
class CountdownOverlay;
class FadeTransition;
class FillLayer;
class OrluneState;
class QShortcut;

// The picture area of the camera tab, back to front: the live viewfinder
// while the camera runs (the status panel otherwise), the timer countdown,
// the shutter flash, the flight of the last capture's card, the layer that
// closes the control cluster on a click outside it, and the cluster itself at
// the bottom centre. Every layer is
// derived from the models; the stack keeps no state of its own.
class ViewfinderStack : public QWidget {
    Q_OBJECT

public:
    ViewfinderStack(CaptureCore& capture, OrluneState& state, CaptureControls& controls, QWidget* parent = nullptr);

    // The live picture; none while the camera is not running.
    Viewfinder* viewfinder() const { return viewfinder_; }
    // The status panel; none while the camera runs.
    ViewfinderFallback* fallback() const { return fallback_; }
    // What the status panel's "Scan for cameras" does.
    void setOnScan(std::function<void()> onScan);
    CountdownOverlay* countdownOverlay() const { return countdown_; }
    FillLayer* shutterFlash() const { return flash_; }
    FillLayer* clusterDismissLayer() const { return clusterDismiss_; }
    CaptureFlight* captureFlight() const { return flight_; }
    // The window-wide Escape that closes the control cluster; off while a countdown runs.
    QShortcut* escapeShortcut() const { return escape_; }
    ControlCluster* controlCluster() const { return cluster_; }

    // The viewfinder's looks as the state gives them: the portrait blur only
    // in portrait and cinematic with depth on.
    static PreviewLook lookFor(const OrluneState& state);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncPicture();
    void syncViewfinderSettings();
    void syncOverlays();
    void syncFlight();
    void layOut();

    CaptureCore& capture_;
    OrluneState& state_;
    CaptureControls& controls_;
    QPointer<Viewfinder> viewfinder_;
    CountdownOverlay* countdown_;
    FillLayer* flash_;
    QPointer<CaptureFlight> flight_;
    FillLayer* clusterDismiss_;
    QShortcut* escape_;
    FadeTransition* countdownFade_;
    FadeTransition* flashFade_;
    FadeTransition* clusterDismissFade_;
    ControlCluster* cluster_;
    ViewfinderFallback* fallback_;
};
