#include "media/gstreamer/gst_camera_pipeline.h"

#include "media/gstreamer/gst_capture_time.h"
#include "media/gstreamer/gst_runtime.h"
#include "media/gstreamer/gst_video_formats.h"
#include "media/memory/bgra_frame_copy.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QThread>

#include <memory>
#include <vector>

namespace {

constexpr GstClockTime kPullTimeout = 100 * GST_MSECOND;

QString takeErrorMessage(GError* error) {
    Gst::ErrorPtr owned(error);
    return owned ? QString::fromUtf8(owned->message) : QString();
}

Gst::ElementPtr makeElement(const char* factory) { return Gst::adoptElement(gst_element_factory_make(factory, nullptr)); }

Gst::ElementPtr makeCapsFilter(const QString& capsText) {
    Gst::ElementPtr filter = makeElement("capsfilter");
    if (!filter) return filter;
    Gst::CapsPtr caps(gst_caps_from_string(capsText.toUtf8().constData()));
    if (!caps) return nullptr;
    g_object_set(filter.get(), "caps", caps.get(), nullptr);
    return filter;
}

std::expected<Gst::ElementPtr, CameraPipelineBuildError> makeSource(const VideoSourceChoice& choice) {
    using Stage = CameraPipelineBuildError::Stage;
    if (!choice.description.isEmpty()) {
        GError* error = nullptr;
        GstElement* bin = gst_parse_bin_from_description(choice.description.toUtf8().constData(), TRUE, &error);
        if (!bin) return std::unexpected(CameraPipelineBuildError{Stage::source, takeErrorMessage(error)});
        // A description may parse with warnings (a missing property, say) and still give a bin.
        if (error) g_error_free(error);
        return Gst::adoptElement(bin);
    }
    Gst::ElementPtr source = makeElement("v4l2src");
    if (!source)
        return std::unexpected(CameraPipelineBuildError{Stage::source, QStringLiteral("The V4L2 camera source is not installed.")});
    // Set as a property, never spliced into a description: a device path is outside input.
    g_object_set(source.get(), "device", choice.devicePath.toLocal8Bit().constData(), nullptr);
    return source;
}

// A mapped GStreamer frame kept alive for as long as a matrix over its pixels
// lives: the mapping holds a reference on the buffer, the sample on its caps.
struct MappedSample {
    Gst::SamplePtr sample;
    GstVideoFrame frame{};

    MappedSample(Gst::SamplePtr held, const GstVideoFrame& mapped) : sample(std::move(held)), frame(mapped) {}
    ~MappedSample() { gst_video_frame_unmap(&frame); }
    MappedSample(const MappedSample&) = delete;
    MappedSample& operator=(const MappedSample&) = delete;
};

// Matrices over a mapped sample: the last matrix to let go unmaps the frame
// and releases the sample. OpenCV calls unmap() when a matrix's count of
// holders reaches zero; nothing is ever allocated through this allocator.
class MappedSampleAllocator final : public cv::MatAllocator {
public:
    static MappedSampleAllocator& instance() {
        static MappedSampleAllocator allocator;
        return allocator;
    }

    cv::Mat wrap(std::unique_ptr<MappedSample> held) {
        GstVideoFrame& frame = held->frame;
        auto* data = static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        const auto stride = std::size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
        const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
        cv::Mat pixels(height, GST_VIDEO_FRAME_WIDTH(&frame), CV_8UC4, data, stride);
        auto block = std::make_unique<cv::UMatData>(this);
        block->data = block->origdata = data;
        block->size = stride * std::size_t(height);
        block->refcount = 1;
        block->flags = cv::UMatData::USER_ALLOCATED;
        block->userdata = held.release();
        pixels.u = block.release();  // the matrix's holders own it from here
        pixels.allocator = this;
        const std::size_t nowHeld = held_.fetch_add(1) + 1;
        std::size_t peak = peak_.load();
        while (nowHeld > peak && !peak_.compare_exchange_weak(peak, nowHeld)) {}
        return pixels;
    }

    std::size_t held() const { return held_.load(); }
    std::size_t peak() const { return peak_.load(); }
    void resetPeak() { peak_.store(held_.load()); }

    cv::UMatData* allocate(int, const int*, int, void*, size_t*, cv::AccessFlag, cv::UMatUsageFlags) const override {
        return nullptr;
    }
    bool allocate(cv::UMatData*, cv::AccessFlag, cv::UMatUsageFlags) const override { return false; }
    void deallocate(cv::UMatData* block) const override {
        if (!block) return;
        const std::unique_ptr<cv::UMatData> owned(block);
        const std::unique_ptr<MappedSample> released(static_cast<MappedSample*>(owned->userdata));
        held_.fetch_sub(1);
    }
    void unmap(cv::UMatData* block) const override {
        if (block && block->urefcount == 0 && block->refcount == 0) deallocate(block);
    }

private:
    // OpenCV's allocator interface releases through const members.
    mutable std::atomic<std::size_t> held_ = 0;
    std::atomic<std::size_t> peak_ = 0;
};

// Whether a frame may be handed on in the buffer it came in. A buffer from a
// pool with a fixed number of buffers (a V4L2 camera's, say) is copied, so a
// receiver that holds frames never starves the camera; padded rows are copied
// too, because receivers expect packed rows.
bool canHandOn(GstBuffer* buffer, const GstVideoFrame& frame) {
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    if (std::size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0)) != std::size_t(width) * 4) return false;
    GstBufferPool* pool = buffer->pool;
    if (pool == nullptr) return true;
    GstStructure* config = gst_buffer_pool_get_config(pool);
    guint minimum = 0, maximum = 0;
    const gboolean read = gst_buffer_pool_config_get_params(config, nullptr, nullptr, &minimum, &maximum);
    gst_structure_free(config);
    return read && maximum == 0;
}

}  // namespace

std::size_t GstCameraPipeline::framesHeld() { return MappedSampleAllocator::instance().held(); }
std::size_t GstCameraPipeline::peakFramesHeld() { return MappedSampleAllocator::instance().peak(); }
void GstCameraPipeline::resetPeakFramesHeld() { MappedSampleAllocator::instance().resetPeak(); }

GstCameraPipeline::GstCameraPipeline(FrameHandler onFrame, ErrorHandler onError)
    : onFrame_(std::move(onFrame)), onError_(std::move(onError)) {}

std::expected<std::unique_ptr<GstCameraPipeline>, CameraPipelineBuildError> GstCameraPipeline::create(
    const VideoSourceChoice& sourceChoice, const std::optional<VideoFormat>& format, FrameHandler onFrame,
    ErrorHandler onError) {
    using Stage = CameraPipelineBuildError::Stage;
    Gst::ensureInitialized();

    auto source = makeSource(sourceChoice);
    if (!source) return std::unexpected(source.error());

    std::vector<Gst::ElementPtr> inputStages;
    if (format) {
        Gst::ElementPtr formatFilter = makeCapsFilter(capsStringFor(*format));
        if (!formatFilter)
            return std::unexpected(CameraPipelineBuildError{Stage::source, QStringLiteral("The camera format could not be set.")});
        inputStages.push_back(std::move(formatFilter));
        if (format->mediaType == QLatin1String("image/jpeg")) {
            Gst::ElementPtr decoder = makeElement("jpegdec");
            if (!decoder)
                return std::unexpected(CameraPipelineBuildError{Stage::source, QStringLiteral("The JPEG decoder is not installed.")});
            inputStages.push_back(std::move(decoder));
        }
    }

    Gst::ElementPtr converter = makeElement("videoconvert");
    Gst::ElementPtr bgraFilter = makeCapsFilter(QStringLiteral("video/x-raw,format=BGRA"));
    Gst::ElementPtr sink = makeElement("appsink");
    if (!converter || !bgraFilter || !sink)
        return std::unexpected(CameraPipelineBuildError{Stage::output, QStringLiteral("The video conversion elements are not installed.")});
    g_object_set(sink.get(), "max-buffers", 1u, "drop", TRUE, "sync", FALSE, "emit-signals", FALSE, nullptr);

    std::unique_ptr<GstCameraPipeline> self(new GstCameraPipeline(std::move(onFrame), std::move(onError)));
    self->pipeline_ = Gst::adoptElement(gst_pipeline_new("camera"));
    GstBin* bin = GST_BIN(self->pipeline_.get());

    std::vector<GstElement*> chain{source->get()};
    for (const auto& stage : inputStages) chain.push_back(stage.get());
    const std::size_t firstOutput = chain.size();
    chain.push_back(converter.get());
    chain.push_back(bgraFilter.get());
    chain.push_back(sink.get());
    for (GstElement* element : chain) gst_bin_add(bin, element);

    for (std::size_t index = 0; index + 1 < chain.size(); ++index) {
        if (!gst_element_link(chain[index], chain[index + 1])) {
            const Stage stage = index + 1 < firstOutput ? Stage::sourceLink : Stage::output;
            return std::unexpected(CameraPipelineBuildError{
                stage, stage == Stage::sourceLink ? QStringLiteral("The camera could not be connected to the pipeline.")
                                                  : QStringLiteral("The BGRA video output could not be connected.")});
        }
    }

    self->sink_ = std::move(sink);
    self->bus_.reset(gst_element_get_bus(self->pipeline_.get()));
    gst_bus_set_sync_handler(self->bus_.get(), &GstCameraPipeline::onBusMessage, self.get(), nullptr);
    return self;
}

GstCameraPipeline::~GstCameraPipeline() {
    halt();
    if (bus_) gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
}

void GstCameraPipeline::play() {
    gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
    if (puller_) return;
    pulling_.store(true);
    puller_.reset(QThread::create([this] { pullFrames(); }));
    puller_->setObjectName(QStringLiteral("orlune.camera.frames"));
    puller_->start();
}

void GstCameraPipeline::halt() {
    {
        const std::lock_guard lock(gate_);
        pulling_.store(false);
    }
    gateChanged_.notify_all();
    if (puller_) {
        puller_->wait();
        puller_.reset();
    }
    if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
}

GstBusSyncReply GstCameraPipeline::onBusMessage(GstBus*, GstMessage* message, gpointer self) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        g_free(debug);
        static_cast<GstCameraPipeline*>(self)->onError_(takeErrorMessage(error));
    }
    // Nobody pops this bus: dropping every message keeps it from growing.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void GstCameraPipeline::setDelivering(bool delivering) {
    {
        const std::lock_guard lock(gate_);
        delivering_.store(delivering);
    }
    gateChanged_.notify_all();
    // A frame being handed on right now is let finish: after this the
    // handler is never called, so its receiver may go.
    if (!delivering) {
        const std::lock_guard handing(handing_);
    }
}

bool GstCameraPipeline::hasReceivedAFrame() const {
    // The sink keeps the last frame it took until it leaves the paused state.
    GstSample* last = nullptr;
    g_object_get(sink_.get(), "last-sample", &last, nullptr);
    const Gst::SamplePtr owned(last);
    return owned != nullptr;
}

void GstCameraPipeline::pullFrames() {
    GstAppSink* appSink = GST_APP_SINK(sink_.get());
    while (true) {
        {
            std::unique_lock lock(gate_);
            gateChanged_.wait(lock, [this] { return !pulling_.load() || delivering_.load(); });
            if (!pulling_.load()) return;
        }
        Gst::SamplePtr sample(gst_app_sink_try_pull_sample(appSink, kPullTimeout));
        if (!sample) {
            // A sink that is not playing (yet, or any more after an error)
            // answers at once: back off instead of spinning.
            QThread::msleep(10);
            continue;
        }
        if (delivering_.load()) deliver(std::move(sample));
    }
}

void GstCameraPipeline::deliver(Gst::SamplePtr sample) {
    const auto capturedAt = Gst::captureTime(pipeline_.get(), sample.get());
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample.get());
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return;
    if (canHandOn(buffer, frame)) {
        // The sample's own pixels, read-only: receivers never write into a frame.
        cv::Mat pixels = MappedSampleAllocator::instance().wrap(std::make_unique<MappedSample>(std::move(sample), frame));
        const std::lock_guard handing(handing_);
        if (delivering_.load()) onFrame_(std::move(pixels), capturedAt);
        return;
    }
    auto copy = copyBgraFrame(static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                              std::size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0)), GST_VIDEO_FRAME_WIDTH(&frame),
                              GST_VIDEO_FRAME_HEIGHT(&frame));
    gst_video_frame_unmap(&frame);
    const std::lock_guard handing(handing_);
    if (copy && delivering_.load()) onFrame_(std::move(*copy), capturedAt);
}
