#pragma once

#include "camera/engines/capture_engine.h"
#include "camera/engines/capture_engine_error.h"
#include "core/captured_asset.h"
#include "core/photo_format.h"
#include "looks/still_encoders.h"

#include <opencv2/core/mat.hpp>

#include <QFuture>
#include <QString>

#include <expected>
#include <functional>
#include <mutex>
#include <optional>

// The engine of one photo: it keeps the newest camera frame and, on `snap`,
// renders it through the shared pipeline and writes it as a still file in the
// output folder.
class PhotoEngine final : public CaptureEngine {
public:
    using Snapped = std::expected<CapturedAsset, CaptureEngineError>;
    using PostProcess = std::function<cv::Mat(const cv::Mat&)>;

    // `postProcess`: an extra step after the render pipeline (the portrait blur).
    explicit PhotoEngine(CaptureMode mode, StillEncoders encoders = StillEncoders::standard(), PostProcess postProcess = {});

    // Keeps `frame` as the newest one, dropping the previous. Main thread.
    void receive(const CameraFrame& frame) override;
    // Whether a frame has arrived since the engine was made. Any thread.
    bool hasFrame() const;

    // Renders the newest frame with `context` and writes it in `format`
    // (.heic, .png or .jpg); a failed HEIF or PNG write falls back to JPEG.
    // The work runs on the global thread pool; the future finishes there
    // too, so watch it from the main thread with a QFutureWatcher or
    // `then(context, …)`. The snap holds copies of all it needs: the engine
    // may be dropped while it runs.
    QFuture<Snapped> snap(const CaptureContext& context, PhotoFormat format);

    // The same work, synchronously on the calling thread.
    Snapped snapNow(const CaptureContext& context, PhotoFormat format);

private:
    struct Job {
        CameraFrame frame;
        CaptureContext context;
        PhotoFormat format;
        CaptureMode mode;
        PostProcess postProcess;
        StillEncoders encoders;
    };
    std::optional<Job> prepare(const CaptureContext& context, PhotoFormat format);
    static Snapped run(const Job& job);
    static Snapped encode(const cv::Mat& image, PhotoFormat format, CaptureMode mode, const StillEncoders& encoders);

    StillEncoders encoders_;
    PostProcess postProcess_;
    mutable std::mutex lock_;
    CameraFrame latest_;  // guarded by lock_
};
