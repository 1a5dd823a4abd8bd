#include "camera/stream/capture_session.h"

#include "camera/devices/camera_format_choice.h"
#include "platform/devices/device_access.h"

#include "media/gstreamer/gst_runtime.h"

#include <gst/gst.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <tuple>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcSession, "com.renholt.tamsel.capture")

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

// How long a session that goes waits for its thread to take the camera
// down; a thread still busy past that (a start under way) ends on its own.
constexpr std::chrono::milliseconds kPatienceOnLeaving{2000};

}  // namespace

struct CaptureSession::Lane {
    explicit Lane(GstCameraPipeline::FrameHandler handler) : onFrame(std::move(handler)) {}

    QThread thread;
    QObject context;  // lives on the thread: queued work runs there
    const GstCameraPipeline::FrameHandler onFrame;
    // Set when the session goes: work queued and not yet begun is skipped.
    std::atomic<bool> closed = false;
    // Main thread only: the session while it lives, for answers and errors.
    CaptureSession* owner = nullptr;

    // The prepared listing; configuration thread only.
    struct PreparedListing {
        std::vector<CameraDevice> cameras;
        std::chrono::steady_clock::time_point takenAt;
        std::chrono::milliseconds lifetime;
    };
    std::optional<PreparedListing> prepared;
};

CaptureSession::CaptureSession(GstCameraPipeline::FrameHandler onFrame, QObject* parent)
    : QObject(parent), lane_(std::make_shared<Lane>(std::move(onFrame))) {
    lane_->owner = this;
    lane_->thread.setObjectName(QStringLiteral("orlune.camera.config"));
    lane_->context.moveToThread(&lane_->thread);
    lane_->thread.start();
}

CaptureSession::~CaptureSession() {
    dropAheadStart();
    // No frame reaches the core from here on, nor an answer or an error.
    if (pipeline_) pipeline_->setDelivering(false);
    lane_->owner = nullptr;
    lane_->closed = true;
    // After whatever runs there now: the last pipeline goes down.
    alwaysOnConfigThread([pipeline = std::move(pipeline_)]() mutable { pipeline.reset(); });
    closeLane();
}

void CaptureSession::closeLane() {
    alwaysOnConfigThread([lane = lane_.get()] { lane->thread.quit(); });
    if (lane_->thread.wait(kPatienceOnLeaving)) return;
    // Still busy (a camera slow to open, a first scan of GStreamer's
    // plugins): the lane is let go on the main thread once its thread has
    // ended, or at the process's end.
    qCInfo(lcSession, "The camera's configuration thread is still busy; it ends on its own");
    auto kept = std::make_shared<std::shared_ptr<Lane>>(std::move(lane_));
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        // No event loop to let it go later: the process's end does.
        std::ignore = new std::shared_ptr<Lane>(std::move(*kept));
        return;
    }
    const auto release = [kept] {
        if (!*kept || !(*kept)->thread.isFinished()) return;
        (*kept)->thread.wait();
        kept->reset();
    };
    QObject::connect(&(*kept)->thread, &QThread::finished, application, release, Qt::QueuedConnection);
    // It may have ended before the connection was made.
    QMetaObject::invokeMethod(application, release, Qt::QueuedConnection);
}

std::expected<void, CaptureError> CaptureSession::configure(const CameraDevice& camera, const DeviceAccess& access) {
    dropAheadStart();
    retirePipeline();
    auto built = build(lane_, camera, access, ++generation_);
    if (!built) return std::unexpected(built.error());
    pipeline_ = std::move(*built);
    return {};
}

std::expected<std::shared_ptr<GstCameraPipeline>, CaptureError> CaptureSession::build(const std::shared_ptr<Lane>& lane,
                                                                                       const CameraDevice& camera,
                                                                                       const DeviceAccess& access,
                                                                                       quint64 generation) {
    if (camera.sourceDescription.isEmpty()) {
        const auto allowed = access.check(camera.devicePath);
        if (!allowed && allowed.error() == DeviceAccessError::denied) return std::unexpected(CaptureError::accessDenied());
        // Other problems (a node gone, a busy device) surface in GStreamer's own words when starting.
    }

    // Errors come on a GStreamer thread and count on the main thread while
    // this pipeline is the session's (or its start made ahead's).
    auto onError = [lane = std::weak_ptr<Lane>(lane), generation](const QString& message) {
        if (const std::shared_ptr<Lane> alive = lane.lock())
            answerOnMainThread(alive, [alive, generation, message] { alive->owner->pipelineFailed(generation, message); });
    };
    auto built = GstCameraPipeline::create({camera.devicePath, camera.sourceDescription},
                                           CameraFormatChoice::bestFormat(camera), lane->onFrame, std::move(onError));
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

void CaptureSession::pipelineFailed(quint64 generation, const QString& message) {
    if (generation != generation_) return;
    if (ahead_ && ahead_->generation == generation) {
        if (!ahead_->earlyError) ahead_->earlyError = message;
        return;
    }
    Q_EMIT runtimeError(message);
}

void CaptureSession::answerOnMainThread(const std::shared_ptr<Lane>& lane, std::function<void()> work) {
    // The thread object lives on the main thread for as long as the lane.
    QMetaObject::invokeMethod(
        &lane->thread,
        [lane, work = std::move(work)] {
            if (lane->owner) work();
        },
        Qt::QueuedConnection);
}

void CaptureSession::startRunning() {
    if (!pipeline_) return;
    pipeline_->setDelivering(true);
    onConfigThread([pipeline = pipeline_] { pipeline->play(); });
}

void CaptureSession::stopRunning() {
    if (!pipeline_) return;
    pipeline_->setDelivering(false);
    alwaysOnConfigThread([pipeline = pipeline_] { pipeline->halt(); });
}

void CaptureSession::prepare(std::shared_ptr<CameraDiscovery> discovery, std::chrono::milliseconds lifetime) {
    onConfigThread([lane = lane_.get(), discovery = std::move(discovery), lifetime] {
        Gst::ensureInitialized();
        loadPipelinePlugins();
        std::vector<CameraDevice> found = discovery->cameras();
        lane->prepared = Lane::PreparedListing{std::move(found), std::chrono::steady_clock::now(), lifetime};
    });
}

std::vector<CameraDevice> CaptureSession::takeListing(Lane& lane, const CameraDiscovery& discovery) {
    std::optional<Lane::PreparedListing> prepared = std::exchange(lane.prepared, std::nullopt);
    const bool fresh = prepared && std::chrono::steady_clock::now() - prepared->takenAt <= prepared->lifetime;
    return fresh ? std::move(prepared->cameras) : discovery.cameras();
}

void CaptureSession::listCameras(std::shared_ptr<CameraDiscovery> discovery,
                                 std::function<void(std::vector<CameraDevice>)> answer) {
    onConfigThread([lane = lane_, discovery = std::move(discovery), answer = std::move(answer)] {
        answerOnMainThread(lane, [answer, found = takeListing(*lane, *discovery)]() mutable { answer(std::move(found)); });
    });
}

void CaptureSession::startAhead(std::shared_ptr<CameraDiscovery> discovery, std::shared_ptr<const DeviceAccess> access,
                                AheadChoice choose, std::function<void()> ready) {
    dropAheadStart();
    auto slot = std::make_shared<AheadSlot>();
    slot->generation = ++generation_;
    ahead_ = slot;
    onConfigThread([lane = lane_, slot, discovery = std::move(discovery), access = std::move(access),
                    choose = std::move(choose), ready = std::move(ready)] {
        AheadStart outcome;
        outcome.cameras = choose(takeListing(*lane, *discovery), outcome.chosen);
        std::shared_ptr<GstCameraPipeline> pipeline;
        if (outcome.chosen) {
            auto built = build(lane, *outcome.chosen, *access, slot->generation);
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
        answerOnMainThread(lane, ready);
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
            alwaysOnConfigThread([former = std::move(pipeline_)] { former->halt(); });
        }
        pipeline_ = std::move(pipeline);
        pipeline_->setDelivering(true);
        outcome.earlyError = slot->earlyError;
    } else if (pipeline) {
        alwaysOnConfigThread([unused = std::move(pipeline)] { unused->halt(); });
    }
    return outcome;
}

void CaptureSession::dropAheadStart() {
    if (!ahead_ || ahead_->dropped) return;
    ahead_->dropped = true;
    // Queued after the start's own work, so its pipeline is there to take down.
    alwaysOnConfigThread([slot = ahead_] {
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
    alwaysOnConfigThread([pipeline = std::move(pipeline_)]() mutable {
        pipeline->halt();
        pipeline.reset();
    });
}

void CaptureSession::onConfigThread(std::function<void()> work) {
    QMetaObject::invokeMethod(
        &lane_->context,
        [lane = lane_.get(), work = std::move(work)] {
            if (!lane->closed) work();
        },
        Qt::QueuedConnection);
}

void CaptureSession::alwaysOnConfigThread(std::function<void()> work) {
    QMetaObject::invokeMethod(&lane_->context, std::move(work), Qt::QueuedConnection);
}
