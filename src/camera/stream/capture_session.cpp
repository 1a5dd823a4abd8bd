#include "camera/stream/capture_session.h"

#include "camera/devices/camera_format_choice.h"
#include "platform/device_access.h"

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
    retirePipeline();

    if (camera.sourceDescription.isEmpty()) {
        const auto allowed = access.check(camera.devicePath);
        if (!allowed && allowed.error() == DeviceAccessError::denied) return std::unexpected(CaptureError::accessDenied());
        // Other problems (a node gone, a busy device) surface in GStreamer's own words when starting.
    }

    const quint64 generation = ++generation_;
    auto onError = [this, generation](const QString& message) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, message] {
                if (generation == generation_) Q_EMIT runtimeError(message);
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
    pipeline_ = std::shared_ptr<GstCameraPipeline>(std::move(*built));
    return {};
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

void CaptureSession::listCameras(std::shared_ptr<CameraDiscovery> discovery,
                                 std::function<void(std::vector<CameraDevice>)> answer) {
    // `this` outlives the work: the destructor waits for everything queued before it.
    onConfigThread([this, discovery = std::move(discovery), answer = std::move(answer)] {
        std::optional<PreparedListing> prepared = std::exchange(prepared_, std::nullopt);
        const bool fresh =
            prepared && std::chrono::steady_clock::now() - prepared->takenAt <= prepared->lifetime;
        QMetaObject::invokeMethod(
            this,
            [answer, found = fresh ? std::move(prepared->cameras) : discovery->cameras()]() mutable {
                answer(std::move(found));
            },
            Qt::QueuedConnection);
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
