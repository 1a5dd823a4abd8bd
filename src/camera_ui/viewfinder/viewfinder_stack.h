#pragma once

#include "camera_ui/viewfinder/capture_flight.h"
#include "camera_ui/viewfinder/preview_look.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "camera_ui/viewfinder/viewfinder_fallback.h"
#include "ui/first_paint_hold.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class CaptureControls;
class CaptureCore;
class ControlCluster;
class CountdownOverlay;
class FaceFinding;
class FaceGuide;
class FadeTransition;
class FillLayer;
class GridOverlay;
class LevelOverlay;
class OrluneState;
class QShortcut;

// The picture area of the camera tab, back to front: the live viewfinder
// while the camera runs (the status panel otherwise), the thirds grid, the
// level line and the face guide while their settings are on, the timer countdown,
// the shutter flash, the flight of the last capture's card, the layer that
// closes the control cluster on a click outside it, and the cluster itself at
// the bottom centre. Every layer is
// derived from the models; the stack keeps no state of its own, but for
// holding the window's first paint while the camera started with it is
// moments from its first picture.
class ViewfinderStack : public QWidget {
    Q_OBJECT

public:
    // The face guide searches with `faceDetector`; OpenCV's face cascade when none is given.
    ViewfinderStack(CaptureCore& capture, OrluneState& state, CaptureControls& controls, QWidget* parent = nullptr,
                    std::shared_ptr<FaceFinding> faceDetector = {});

    // The live picture; none while the camera is not running, except that
    // the one made for a start under way on screen is there, hidden.
    Viewfinder* viewfinder() const { return viewfinder_; }
    // The status panel; none while the camera runs.
    // What stands in for the picture while the camera does not run; made the
    // first time it is needed (or asked for).
    ViewfinderFallback* fallback();
    // The composition aids over the picture; each is hidden while its setting is off.
    GridOverlay* gridOverlay() const { return grid_; }
    LevelOverlay* levelOverlay() const { return level_; }
    FaceGuide* faceGuide() const { return faceGuide_; }
    CountdownOverlay* countdownOverlay() const { return countdown_; }
    FillLayer* shutterFlash() const { return flash_; }
    FillLayer* clusterDismissLayer() const { return clusterDismiss_; }
    CaptureFlight* captureFlight() const { return flight_; }
    // The window-wide Escape that closes the control cluster; off while a countdown runs.
    QShortcut* escapeShortcut() const { return escape_; }
    // Made the first time it is opened (or asked for): it is hidden until then.
    ControlCluster* controlCluster();
    // Where the cluster may stand, in the stack's coordinates: the part of the
    // picture that the tab's bands, zoom control and notices leave clear. The
    // cluster sits at the bottom centre of it. The whole stack until set.
    void setClusterArea(const QRect& area);
    QRect clusterArea() const;

    // The viewfinder's looks as the state gives them: the portrait blur only
    // in portrait and cinematic with depth on.
    static PreviewLook lookFor(const OrluneState& state);

Q_SIGNALS:
    // The status panel's "Scan for cameras" was clicked.
    void scanRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncPicture();
    // The camera is starting or running, and the view has no picture made for its size yet.
    bool awaitsFirstPicture() const;
    void holdFirstPaint();
    void syncFirstPaintHold();
    void syncViewfinderSettings();
    void syncOverlays();
    void makeCluster();
    void makeViewfinder();
    void makeFallback();
    void syncAids();
    void syncFlight();
    void layOut();

    CaptureCore& capture_;
    OrluneState& state_;
    CaptureControls& controls_;
    QPointer<Viewfinder> viewfinder_;
    GridOverlay* grid_;
    LevelOverlay* level_;
    FaceGuide* faceGuide_;
    FadeTransition* gridFade_;
    FadeTransition* levelFade_;
    CountdownOverlay* countdown_;
    FillLayer* flash_;
    QPointer<CaptureFlight> flight_;
    FillLayer* clusterDismiss_;
    QShortcut* escape_;
    FadeTransition* countdownFade_;
    FadeTransition* flashFade_;
    FadeTransition* clusterDismissFade_;
    ControlCluster* cluster_ = nullptr;
    std::optional<QRect> clusterArea_;
    ViewfinderFallback* fallback_ = nullptr;
    // The window's first paint waits for the first picture of a start under
    // way; a window already on screen is never held.
    std::unique_ptr<FirstPaintHold> firstPaintHold_;
};
