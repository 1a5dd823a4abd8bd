/*
 * Captures a microphone, or a described test source, as 48 kHz float audio. create() builds and
 * links source, converter, resampler, caps filter and appsink, then registers raw pointers to the
 * object for samples and bus messages. Once play() has started the pipeline, samples arrive on a
 * GStreamer thread, where onNewSample() pulls them and deliver() copies them into an AudioBuffer
 * for the sample handler. Errors come through onBusMessage(), which either passes them on or holds
 * them for play(), depending on playing_; errorMutex_ guards that flag and the held error.
 */
#include "media/gstreamer/gst_microphone_pipeline.h"

#include "media/gstreamer/gst_capture_time.h"
#include "media/gstreamer/gst_runtime.h"

#include <gst/app/gstappsink.h>

#include <cstring>
#include <mutex>

namespace {

// What the sound track takes without further conversion on our side: 48 kHz
// float, mono or stereo as the source gives it.
constexpr char kOutputCaps[] = "audio/x-raw,format=F32LE,layout=interleaved,rate=48000,channels=[1,2]";
// About half a second of 10 ms buffers; older ones are dropped.
constexpr guint kSinkBuffers = 50;

// Takes over the error and frees it on return; a null error gives an empty text.
QString takeErrorMessage(GError* error) {
    Gst::ErrorPtr owned(error);
    return owned ? QString::fromUtf8(owned->message) : QString();
}

Gst::ElementPtr makeElement(const char* factory) { return Gst::adoptElement(gst_element_factory_make(factory, nullptr)); }

QString stringProperty(const GstStructure* properties, const char* key) {
    const gchar* value = properties ? gst_structure_get_string(properties, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// A real input, not what an output plays back.
bool isMicrophone(GstDevice* device) {
    if (!gst_device_has_classes(device, "Audio/Source")) return false;
    Gst::StructurePtr properties(gst_device_get_properties(device));
    // Sound systems mark a monitor in different ways, so one of these three marks is enough to
    // rule a device out. A missing property reads as empty and rules out nothing.
    if (stringProperty(properties.get(), "device.class") == QLatin1String("monitor")) return false;
    if (stringProperty(properties.get(), "media.class").contains(QLatin1String("Sink"))) return false;
    if (stringProperty(properties.get(), "device.name").endsWith(QLatin1String(".monitor"))) return false;
    return true;
}

bool isDefault(GstDevice* device) {
    Gst::StructurePtr properties(gst_device_get_properties(device));
    gboolean isDefault = FALSE;
    // A device without the property counts as not the default.
    return properties && gst_structure_get_boolean(properties.get(), "is-default", &isDefault) && isDefault;
}

// The default microphone, else the first one listed.
Gst::DevicePtr defaultMicrophone() {
    Gst::DeviceMonitorPtr monitor(gst_device_monitor_new());
    Gst::CapsPtr caps(gst_caps_new_empty_simple("audio/x-raw"));
    gst_device_monitor_add_filter(monitor.get(), "Audio/Source", caps.get());
    GList* devices = gst_device_monitor_get_devices(monitor.get());
    Gst::DevicePtr chosen;
    for (GList* item = devices; item; item = item->next) {
        auto* device = GST_DEVICE(item->data);
        if (!isMicrophone(device)) continue;
        // The first microphone stays until a default one replaces it, and a second default changes
        // nothing: A, B (default), C (default) gives B. The extra reference keeps the choice alive
        // when the list is freed below.
        if (!chosen || (isDefault(device) && !isDefault(chosen.get()))) chosen.reset(GST_DEVICE(gst_object_ref(device)));
    }
    g_list_free_full(devices, gst_object_unref);
    return chosen;
}

// Also writes the name to show into `name`, which is set before the element is made so that a
// cannotOpen error can carry it.
std::expected<Gst::ElementPtr, MicrophoneError> makeSource(const QString& description, QString& name) {
    if (!description.isEmpty()) {
        GError* error = nullptr;
        GstElement* bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        if (!bin) return std::unexpected(MicrophoneError(MicrophoneError::Kind::failed, takeErrorMessage(error)));
        // The parser can return a bin and still report a recoverable error, which has to be freed
        // here.
        if (error) g_error_free(error);
        name = description;
        return Gst::adoptElement(bin);
    }
    Gst::DevicePtr device = defaultMicrophone();
    if (!device) return std::unexpected(MicrophoneError(MicrophoneError::Kind::noMicrophone));
    Gst::CharPtr displayName(gst_device_get_display_name(device.get()));
    name = displayName ? QString::fromUtf8(displayName.get()) : QStringLiteral("microphone");
    // The device makes its own element with its own address: nothing is spliced into a description.
    Gst::ElementPtr source = Gst::adoptElement(gst_device_create_element(device.get(), nullptr));
    if (!source) return std::unexpected(MicrophoneError(MicrophoneError::Kind::cannotOpen, name));
    return source;
}

}  // namespace

GstMicrophonePipeline::GstMicrophonePipeline(SampleHandler onSamples, ErrorHandler onError)
    : onSamples_(std::move(onSamples)), onError_(std::move(onError)) {}

std::expected<std::unique_ptr<GstMicrophonePipeline>, MicrophoneError> GstMicrophonePipeline::create(
    const QString& description, SampleHandler onSamples, ErrorHandler onError) {
    Gst::ensureInitialized();
    // Made before the source because makeSource() fills in name_. An early return below destroys
    // it half built, which is why halt() and the destructor check pipeline_ and bus_ for null.
    std::unique_ptr<GstMicrophonePipeline> self(new GstMicrophonePipeline(std::move(onSamples), std::move(onError)));
    auto source = makeSource(description.trimmed(), self->name_);
    if (!source) return std::unexpected(source.error());

    Gst::ElementPtr converter = makeElement("audioconvert");
    Gst::ElementPtr resampler = makeElement("audioresample");
    Gst::ElementPtr filter = makeElement("capsfilter");
    Gst::ElementPtr sink = makeElement("appsink");
    if (!converter || !resampler || !filter || !sink)
        return std::unexpected(MicrophoneError(MicrophoneError::Kind::noConversion));
    Gst::CapsPtr caps(gst_caps_from_string(kOutputCaps));
    g_object_set(filter.get(), "caps", caps.get(), nullptr);
    // With sync off, samples are handed on as they arrive instead of waiting for their
    // presentation time.
    g_object_set(sink.get(), "max-buffers", kSinkBuffers, "drop", TRUE, "sync", FALSE, "emit-signals", FALSE, nullptr);

    self->pipeline_ = Gst::adoptElement(gst_pipeline_new("microphone"));
    GstBin* bin = GST_BIN(self->pipeline_.get());
    GstElement* chain[] = {source->get(), converter.get(), resampler.get(), filter.get(), sink.get()};
    // The bin takes references of its own, so the elements live on when the local handles go at
    // the end of this function.
    for (GstElement* element : chain) gst_bin_add(bin, element);
    for (std::size_t index = 0; index + 1 < std::size(chain); ++index) {
        if (!gst_element_link(chain[index], chain[index + 1]))
            return std::unexpected(MicrophoneError(MicrophoneError::Kind::cannotConnect));
    }

    GstAppSinkCallbacks callbacks;
    // Callbacks left null are skipped by the appsink, so the fields not set here must be zero.
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.new_sample = [](GstAppSink* appSink, gpointer data) {
        return GstMicrophonePipeline::onNewSample(GST_ELEMENT(appSink), data);
    };
    // The raw pointer stays good when the unique_ptr is moved to the caller, since the object
    // itself does not move.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, self.get(), nullptr);
    self->sink_ = std::move(sink);
    self->bus_.reset(gst_element_get_bus(self->pipeline_.get()));
    gst_bus_set_sync_handler(self->bus_.get(), &GstMicrophonePipeline::onBusMessage, self.get(), nullptr);
    return self;
}

GstMicrophonePipeline::~GstMicrophonePipeline() {
    // Going to NULL stops the streaming threads that call back into this object, so it must come
    // before the members are destroyed.
    halt();
    if (bus_) gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
}

std::expected<void, MicrophoneError> GstMicrophonePipeline::play() {
    {
        std::lock_guard lock(errorMutex_);
        // From here until the state change returns, errors are held instead of passed on, and one
        // left from an earlier run is forgotten.
        playing_ = false;
        heldError_.reset();
    }
    // Called without the lock, because onBusMessage() takes it on whichever thread posts an error
    // during the change.
    const bool refused = gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE;
    std::optional<MicrophoneError> held;
    {
        std::lock_guard lock(errorMutex_);
        // Reading the held error and setting playing_ under one lock leaves no gap: an error is
        // either in `held` or sees playing_ true and goes straight to the handler.
        held = heldError_;
        playing_ = !refused;
    }
    if (refused) {
        // A refused start can leave some elements already opened; NULL makes them let go.
        gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
        // The error posted while refusing says why; it was held back, not passed on.
        return std::unexpected(held.value_or(MicrophoneError(MicrophoneError::Kind::notStarted)));
    }
    // An error that came while starting, but after the pipeline said yes.
    if (held) onError_(*held);
    return {};
}

void GstMicrophonePipeline::halt() {
    {
        std::lock_guard lock(errorMutex_);
        playing_ = false;  // what a pipeline says while going down is no news
    }
    if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
}

GstBusSyncReply GstMicrophonePipeline::onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<GstMicrophonePipeline*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        g_free(debug);
        const MicrophoneError failure(MicrophoneError::Kind::failed, takeErrorMessage(error));
        bool pass = false;
        {
            std::lock_guard lock(self->errorMutex_);
            pass = self->playing_;
            // Only the first error is kept, so play() reports what went wrong first and not what
            // followed from it.
            if (!pass && !self->heldError_) self->heldError_ = failure;
        }
        // Called outside the lock, so a slow handler does not hold up play() or halt() there.
        if (pass) self->onError_(failure);
    }
    // A sync handler that answers GST_BUS_DROP has to release the message itself.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

GstFlowReturn GstMicrophonePipeline::onNewSample(GstElement* sink, gpointer data) {
    // The callback means a sample is already queued, so a zero timeout is enough and the streaming
    // thread does not wait.
    Gst::SamplePtr sample(gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 0));
    if (sample) static_cast<GstMicrophonePipeline*>(data)->deliver(sample.get());
    return GST_FLOW_OK;
}

void GstMicrophonePipeline::deliver(GstSample* sample) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    if (!buffer || !caps) return;
    const GstStructure* format = gst_caps_get_structure(caps, 0);
    int rate = 0;
    int channels = 0;
    // The channel count is read from each sample because the caps filter allows one or two.
    if (!format || !gst_structure_get_int(format, "rate", &rate) || !gst_structure_get_int(format, "channels", &channels))
        return;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    AudioBuffer audio;
    audio.format = AudioBuffer::SampleFormat::float32;
    audio.sampleRate = rate;
    audio.channels = channels;
    // A deep copy, as the mapped bytes are gone after the unmap below. 10 ms of stereo is 480
    // frames x 2 channels x 4 bytes = 3840 bytes.
    audio.samples = QByteArray(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
    gst_buffer_unmap(buffer, &map);
    audio.capturedAt = Gst::captureTime(pipeline_.get(), sample);
    if (audio.isValid()) onSamples_(std::move(audio));
}
