#include "camera/stream/capture_session.h"

#include "camera/devices/camera_format_choice.h"
#include "platform/devices/device_access.h"

#include "media/gst_runtime.h"

#include <gst/gst.h>

#include <QMetaObject>

#include <utility>

namespace {

// Brings the plugins of every element a camera pipeline may be built of into
// memory, so that building one later finds them loaded.
void loadPipelinePlugins() {
    for (const char* name : {"v4l2src", "capsfilter", "jpegdec", "videoconvert", "appsink"}) {
        GstElementFactory* factory = gst_element_factory_find(name);
        if (!factory) continue;
        if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory))) gst_object_unref(loaded);
        gst_object_unref(factory);
    }
}

}  // namespace

CaptureSession::CaptureSession(GstCameraPipeline::FrameHandler onFrame, QObject* parent)
    : QObject(parent), onFrame_(std::move(onFrame)), configContext_(std::make_unique<QObject>()) {
    configThread_.setObjectName(QStringLiteral("orlune.camera.config"));
    configContext_->moveToThread(&configThread_);
    configThread_.start();
}

CaptureSession::~CaptureSession() {
    dropAheadStart();
    if (pipeline_) pipeline_->setDelivering(false);
    // Runs after every start, stop and listing queued before it, and takes the
    // last pipeline down before the session (its error handler's receiver) goes.
    QMetaObject::invokeMethod(
        configContext_.get(), [pipeline = std::move(pipeline_)]() mutable { pipeline.reset(); },
        Qt::BlockingQueuedConnection);
    configThread_.quit();
    configThread_.wait();
}

std::expected<void, CaptureError> CaptureSession::configure(const CameraDevice& camera, const DeviceAccess& access) {
    dropAheadStart();
    retirePipeline();
    auto built = build(camera, access, ++generation_);
    if (!built) return std::unexpected(built.error());
    pipeline_ = std::move(*built);
    return {};
}

std::expected<std::shared_ptr<GstCameraPipeline>, CaptureError> CaptureSession::build(const CameraDevice& camera,
                                                                                       const DeviceAccess& access,
                                                                                       quint64 generation) {
    if (camera.sourceDescription.isEmpty()) {
        const auto allowed = access.check(camera.devicePath);
        if (!allowed && allowed.error() == DeviceAccessError::denied) return std::unexpected(CaptureError::accessDenied());
        // Other problems (a node gone, a busy device) surface in GStreamer's own words when starting.
    }

    // Errors come on a GStreamer thread; they count while this pipeline is
    // the session's, and one that comes before a start made ahead is taken
    // waits for it.
    auto onError = [this, generation](const QString& message) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, message] {
                if (generation != generation_) return;
                if (ahead_ && ahead_->generation == generation) {
                    if (!ahead_->earlyError) ahead_->earlyError = message;
                    return;
                }
                Q_EMIT runtimeError(message);
            },
            Qt::QueuedConnection);
    };
    auto built = GstCameraPipeline::create({camera.devicePath, camera.sourceDescription},
                                           CameraFormatChoice::bestFormat(camera), onFrame_, std::move(onError));
    if (!built) {
        const CameraPipelineBuildError& error = built.error();
        switch (error.stage) {
        case CameraPipelineBuildError::Stage::source: return std::unexpected(CaptureError::platform(error.message));
        case CameraPipelineBuildError::Stage::sourceLink: return std::unexpected(CaptureError::cannotAddInput());
        case CameraPipelineBuildError::Stage::output: return std::unexpected(CaptureError::cannotAddOutput());
        }
    }
    return std::shared_ptr<GstCameraPipeline>(std::move(*built));
}

void CaptureSession::startRunning() {
    if (!pipeline_) return;
    pipeline_->setDelivering(true);
    onConfigThread([pipeline = pipeline_] { pipeline->play(); });
}

void CaptureSession::stopRunning() {
    if (!pipeline_) return;
    pipeline_->setDelivering(false);
    onConfigThread([pipeline = pipeline_] { pipeline->halt(); });
}

void CaptureSession::prepare(std::shared_ptr<CameraDiscovery> discovery, std::chrono::milliseconds lifetime) {
    onConfigThread([this, discovery = std::move(discovery), lifetime] {
        Gst::ensureInitialized();
        loadPipelinePlugins();
        std::vector<CameraDevice> found = discovery->cameras();
        prepared_ = PreparedListing{std::move(found), std::chrono::steady_clock::now(), lifetime};
    });
}

std::vector<CameraDevice> CaptureSession::takeListing(const CameraDiscovery& discovery) {
    std::optional<PreparedListing> prepared = std::exchange(prepared_, std::nullopt);
    const bool fresh = prepared && std::chrono::steady_clock::now() - prepared->takenAt <= prepared->lifetime;
    return fresh ? std::move(prepared->cameras) : discovery.cameras();
}

void CaptureSession::listCameras(std::shared_ptr<CameraDiscovery> discovery,
                                 std::function<void(std::vector<CameraDevice>)> answer) {
    // `this` outlives the work: the destructor waits for everything queued before it.
    onConfigThread([this, discovery = std::move(discovery), answer = std::move(answer)] {
        QMetaObject::invokeMethod(
            this, [answer, found = takeListing(*discovery)]() mutable { answer(std::move(found)); },
            Qt::QueuedConnection);
    });
}

void CaptureSession::startAhead(std::shared_ptr<CameraDiscovery> discovery, std::shared_ptr<const DeviceAccess> access,
                                AheadChoice choose, std::function<void()> ready) {
    dropAheadStart();
    auto slot = std::make_shared<AheadSlot>();
    slot->generation = ++generation_;
    ahead_ = slot;
    // `this` outlives the work: the destructor waits for everything queued before it.
    onConfigThread([this, slot, discovery = std::move(discovery), access = std::move(access),
                    choose = std::move(choose), ready = std::move(ready)] {
        AheadStart outcome;
        outcome.cameras = choose(takeListing(*discovery), outcome.chosen);
        std::shared_ptr<GstCameraPipeline> pipeline;
        if (outcome.chosen) {
            auto built = build(*outcome.chosen, *access, slot->generation);
            if (built) {
                pipeline = std::move(*built);
                // Playing, with its frames held back until the start is taken.
                pipeline->play();
            } else {
                outcome.configured = std::unexpected(built.error());
            }
        }
        {
            std::lock_guard lock(slot->mutex);
            slot->outcome = std::move(outcome);
            slot->pipeline = std::move(pipeline);
            slot->done = true;
        }
        QMetaObject::invokeMethod(this, ready, Qt::QueuedConnection);
    });
}

std::optional<CaptureSession::AheadStart> CaptureSession::takeAheadStart(bool keepPipeline) {
    if (!ahead_) return std::nullopt;
    const std::shared_ptr<AheadSlot> slot = ahead_;
    AheadStart outcome;
    std::shared_ptr<GstCameraPipeline> pipeline;
    {
        std::lock_guard lock(slot->mutex);
        if (!slot->done) return std::nullopt;
        outcome = std::move(slot->outcome);
        // A dropped start's pipeline is taken down by the drop's own work.
        if (!slot->dropped) pipeline = std::move(slot->pipeline);
    }
    ahead_.reset();
    if (pipeline && keepPipeline) {
        // It keeps the generation it was built with: nothing has configured the session since.
        if (pipeline_) {
            pipeline_->setDelivering(false);
            onConfigThread([former = std::move(pipeline_)] { former->halt(); });
        }
        pipeline_ = std::move(pipeline);
        pipeline_->setDelivering(true);
        outcome.earlyError = slot->earlyError;
    } else if (pipeline) {
        onConfigThread([unused = std::move(pipeline)] { unused->halt(); });
    }
    return outcome;
}

void CaptureSession::dropAheadStart() {
    if (!ahead_ || ahead_->dropped) return;
    ahead_->dropped = true;
    // Queued after the start's own work, so its pipeline is there to take down.
    onConfigThread([slot = ahead_] {
        std::shared_ptr<GstCameraPipeline> pipeline;
        {
            std::lock_guard lock(slot->mutex);
            pipeline = std::move(slot->pipeline);
        }
        if (pipeline) pipeline->halt();
    });
}

void CaptureSession::watchCameras(std::shared_ptr<CameraDiscovery> discovery, std::function<void()> onChange) {
    onConfigThread([discovery = std::move(discovery), onChange = std::move(onChange)] { discovery->watch(onChange); });
}

void CaptureSession::retirePipeline() {
    if (!pipeline_) return;
    pipeline_->setDelivering(false);
    ++generation_;
    onConfigThread([pipeline = std::move(pipeline_)]() mutable {
        pipeline->halt();
        pipeline.reset();
    });
}

void CaptureSession::onConfigThread(std::function<void()> work) {
    QMetaObject::invokeMethod(configContext_.get(), std::move(work), Qt::QueuedConnection);
}
