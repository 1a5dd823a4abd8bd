#pragma once

#include "camera_ui/viewfinder/preview_look.h"
#include "camera_ui/viewfinder/preview_scaler.h"

#include <mutex>

// Lets one preview frame be rendered at a time and carries the look settings
// and the view's geometry across threads. `busy` is set when a frame is taken for rendering and
// cleared once its result has been handed to the main thread. The settings are
// written on the main thread and copied whole by the render job, under the
// same lock, so one frame is always rendered with one consistent set.
class PreviewInFlight {
public:
    // Takes the right to render a frame; false (drop the frame) while one is in flight.
    bool tryBegin();
    // The frame in flight has been handed off; the next frame may be taken.
    void finish();
    bool isBusy() const;

    void store(const PreviewLook& look);
    PreviewLook snapshot() const;

    // How the view shows pictures now: the size, zoom and mirror to scale for.
    void storeGeometry(const PreviewGeometry& geometry);
    PreviewGeometry geometry() const;

private:
    mutable std::mutex mutex_;
    bool busy_ = false;
    PreviewLook look_;
    PreviewGeometry geometry_;
};
