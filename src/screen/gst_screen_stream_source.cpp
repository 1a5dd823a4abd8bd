/*
 * Streams a screen area or one window as pictures, with the system's sound if asked, through a
 * GStreamer pipeline. start() has the pipeline built from text descriptions and played, and tries
 * again with pictures alone when it cannot start with sound. Appsink callbacks then take samples
 * on GStreamer's own threads and hand them to the caller's sink: pictures borrow the mapped
 * buffer, sound is copied. `running_` ties the threads together: samples are dropped while it is
 * false, and of an error, an end of stream or a closed window, only the one that turns it from
 * true to false reports the stop.
 */
#include "screen/gst_screen_stream_source.h"

#include "media/gst_handles.h"
#include "media/gst_runtime.h"
#include "platform/x11_error_guard.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QLoggingCategory>

#include <atomic>
#include <cstring>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcScreen)

namespace {

// Threads of the colour conversion. Two halve the time a grab waits for the
// picture before it, for the same processor time.
constexpr int kConversionThreads = 2;

// The fixed caps are what onAudio relies on when it labels the samples as float32. With sync=false
// samples are handed on as they come instead of waiting for their clock time, and build() finds
// the appsink by its name.
constexpr char kAudioConversion[] =
    " ! audioconvert ! audioresample ! audio/x-raw,format=F32LE,layout=interleaved,rate=48000,channels=2"
    " ! appsink name=audiosink sync=false emit-signals=false";

// Takes over the error and frees it; a null one gives an empty string.
QString takeErrorMessage(GError* error) {
    Gst::ErrorPtr owned(error);
    return owned ? QString::fromUtf8(owned->message) : QString();
}

// A mapped sample whose pixels a picture borrows until it is written.
struct MappedSample {
    Gst::SamplePtr sample;
    GstMapInfo map{};
    bool mapped = false;

    // The body runs before the members are destroyed, so `sample` still holds the buffer while it
    // is unmapped.
    ~MappedSample() {
        if (mapped) gst_buffer_unmap(gst_sample_get_buffer(sample.get()), &map);
    }
};

// Time since the stream began running, not the raw timestamp: with a segment starting at 10 s,
// normal rate and no base, a timestamp of 12 s gives 2 s. A missing timestamp, or one outside the
// segment, gives -1, which the callers test for.
std::chrono::nanoseconds runningTime(GstSample* sample) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (!buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer)) return std::chrono::nanoseconds(-1);
    const GstClockTime running = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (!GST_CLOCK_TIME_IS_VALID(running)) return std::chrono::nanoseconds(-1);
    return std::chrono::nanoseconds(std::int64_t(running));
}

bool flaggedIncomplete(GstBuffer* buffer) {
    return GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_GAP) ||
           GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_CORRUPTED);
}

class GstScreenStream final : public ScreenStream {
public:
    GstScreenStream(ScreenStreamSink& sink) : sink_(sink) {}
    // The callbacks hold a bare pointer to this object, so the pipeline must be down before the
    // members go.
    ~GstScreenStream() override { (void)stop(); }

    // Builds the pipeline and connects its callbacks without starting it; play() comes after. Only
    // the picture branch is required: when the sound branch cannot be made, a warning is logged
    // and `audioSink_` stays null.
    std::expected<void, QString> build(const ScreenStreamRequest& request, bool withAudio) {
        GError* error = nullptr;
        QString description = GstScreenStreamSource::videoDescription(request);
        pipeline_ = Gst::adoptElement(gst_parse_launch(description.toUtf8().constData(), &error));
        if (!pipeline_) return std::unexpected(takeErrorMessage(error));
        // The parser can report an error and still return a pipeline; that one is used.
        if (error) g_error_free(error);
        videoSink_.reset(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "videosink"));
        if (!videoSink_) return std::unexpected(QStringLiteral("The screen stream has no picture output."));
        if (withAudio) {
            const QString audio = GstScreenStreamSource::systemAudioDescription() + QLatin1String(kAudioConversion);
            GError* audioError = nullptr;
            GstElement* bin = gst_parse_bin_from_description(audio.toUtf8().constData(), FALSE, &audioError);
            if (!bin) {
                qCWarning(lcScreen, "Recording without sound: %s", qUtf8Printable(takeErrorMessage(audioError)));
            } else {
                if (audioError) g_error_free(audioError);
                audioBin_ = Gst::adoptElement(bin);
                gst_bin_add(GST_BIN(pipeline_.get()), audioBin_.get());
                audioSink_.reset(gst_bin_get_by_name(GST_BIN(audioBin_.get()), "audiosink"));
            }
        }
        GstAppSinkCallbacks callbacks;
        // Callbacks left null are not called, so those not set below must be zero.
        std::memset(&callbacks, 0, sizeof callbacks);
        callbacks.new_sample = [](GstAppSink* appSink, gpointer self) {
            static_cast<GstScreenStream*>(self)->onVideo(appSink);
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(videoSink_.get()), &callbacks, this, nullptr);
        if (audioSink_) {
            GstAppSinkCallbacks audioCallbacks;
            std::memset(&audioCallbacks, 0, sizeof audioCallbacks);
            audioCallbacks.new_sample = [](GstAppSink* appSink, gpointer self) {
                static_cast<GstScreenStream*>(self)->onAudio(appSink);
                return GST_FLOW_OK;
            };
            gst_app_sink_set_callbacks(GST_APP_SINK(audioSink_.get()), &audioCallbacks, this, nullptr);
        }
        if (Gst::ElementPtr convert{gst_bin_get_by_name(GST_BIN(pipeline_.get()), "convert")}) {
            // Converting a picture the writer then drops would spend the
            // processor time the encoder is short of.
            GstPad* pad = gst_element_get_static_pad(convert.get(), "sink");
            // Runs on the streaming thread for each buffer about to be converted, so the sink's
            // skipsPicture() must be quick and callable from there. Dropping a buffer here does
            // not stop the flow.
            gst_pad_add_probe(
                pad, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad*, GstPadProbeInfo*, gpointer self) {
                    return static_cast<GstScreenStream*>(self)->sink_.skipsPicture() ? GST_PAD_PROBE_DROP
                                                                                      : GST_PAD_PROBE_OK;
                },
                this, nullptr);
            gst_object_unref(pad);
        }
        bus_.reset(gst_element_get_bus(pipeline_.get()));
        gst_bus_set_sync_handler(bus_.get(), &GstScreenStream::onBusMessage, this, nullptr);
        if (request.windowID) {
            // ximagesrc does not end when its window goes: it goes on failing
            // every request on it. The first failure ends the recording.
            windowWatch_ = std::make_unique<X11ErrorGuard::Watch>(*request.windowID, [this] {
                if (running_.exchange(false)) sink_.stoppedByItself(QStringLiteral("The recorded window was closed."));
            });
        }
        return {};
    }

    std::expected<void, QString> play() {
        // Set before the state change, because pictures may arrive before the call returns, and
        // onVideo drops those that find it false.
        running_ = true;
        // Only an outright refusal fails here. A pipeline still on its way to playing counts as
        // started, and a later failure arrives through handle().
        if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            running_ = false;
            gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
            std::lock_guard lock(mutex_);
            return std::unexpected(firstError_.isEmpty() ? QStringLiteral("The screen stream could not be started.")
                                                         : firstError_);
        }
        return {};
    }

    // Clears `running_` first, so that nothing which happens on the way down is reported as a stop
    // by itself. Going to the null state waits for the streaming threads, so afterwards no sample
    // callback is running; for the same reason the sink must not call this from inside one of its
    // own callbacks. A second call does nothing and succeeds, even if the first was refused.
    std::expected<void, QString> stop() override {
        running_ = false;
        if (!pipeline_ || stopped_) return {};
        stopped_ = true;
        const bool refused = gst_element_set_state(pipeline_.get(), GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE;
        if (bus_) gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
        windowWatch_.reset();
        if (refused) return std::unexpected(QStringLiteral("The screen stream did not stop."));
        return {};
    }

    // Sound that failed while the stream started (no sound server) counts as none.
    bool hasAudio() const override { return audioSink_ != nullptr && !audioLost_; }
    // Unlike hasAudio(), stays true after the sound was lost.
    bool hasAudioBranch() const { return audioSink_ != nullptr; }

private:
    // Called on whichever thread posts the message, often a streaming thread, so no event loop is
    // needed to hear of errors.
    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
        auto* self = static_cast<GstScreenStream*>(data);
        self->handle(message);
        // A handler that answers GST_BUS_DROP has to release the message itself.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    void handle(GstMessage* message) {
        QString reason;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gchar* debug = nullptr;
            gst_message_parse_error(message, &error, &debug);
            g_free(debug);
            reason = takeErrorMessage(error);
            if (audioBin_ && GST_MESSAGE_SRC(message) &&
                gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(audioBin_.get()))) {
                // Lost sound ends the sound, not the recording.
                audioLost_ = true;
                qCWarning(lcScreen, "System sound stopped: %s", qUtf8Printable(reason));
                return;
            }
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            reason = QStringLiteral("The screen stream ended.");
        } else {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            // The first reason is kept, since later errors are often only its consequences; play()
            // returns it when the start fails.
            if (firstError_.isEmpty()) firstError_ = reason;
        }
        if (running_.exchange(false)) sink_.stoppedByItself(reason);
    }

    void onVideo(GstAppSink* appSink) {
        // Does not wait: the callback means a sample is queued. It is pulled before `running_` is
        // looked at, so the queue is emptied while stopping too.
        Gst::SamplePtr sample(gst_app_sink_try_pull_sample(appSink, 0));
        if (!sample || !running_) return;
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        GstCaps* caps = gst_sample_get_caps(sample.get());
        GstVideoInfo info;
        ScreenVideoBuffer picture;
        picture.time = runningTime(sample.get());
        if (!buffer || !caps || !gst_video_info_from_caps(&info, caps) || picture.time.count() < 0) {
            // Still handed on, marked, so the sink learns that a picture is missing; its time may
            // be -1.
            picture.incomplete = true;
            sink_.video(std::move(picture));
            return;
        }
        picture.incomplete = flaggedIncomplete(buffer);
        const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&info);
        auto mapped = std::make_shared<MappedSample>();
        mapped->mapped = gst_buffer_map(buffer, &mapped->map, GST_MAP_READ);
        mapped->sample = std::move(sample);
        const bool planar = format == GST_VIDEO_FORMAT_I420;
        if (!mapped->mapped || (!planar && format != GST_VIDEO_FORMAT_BGRx && format != GST_VIDEO_FORMAT_BGRA)) {
            picture.incomplete = true;
            sink_.video(std::move(picture));
            return;
        }
        // Each plane is borrowed where it lies in the mapped buffer, if it lies inside.
        const auto plane = [&](int index, int type) -> cv::Mat {
            const int width = GST_VIDEO_INFO_COMP_WIDTH(&info, index);
            const int height = GST_VIDEO_INFO_COMP_HEIGHT(&info, index);
            const auto stride = std::size_t(GST_VIDEO_INFO_PLANE_STRIDE(&info, index));
            const auto offset = std::size_t(GST_VIDEO_INFO_PLANE_OFFSET(&info, index));
            // The last row needs only its own width, not a full stride. For 1920x1080 I420 packed
            // without padding, the first chroma plane starts at 2073600 and ends at 2073600 + 960
            // * 539 + 960 = 2592000, within the 3110400 bytes mapped.
            if (height <= 0 || offset + stride * std::size_t(height - 1) + std::size_t(width) * CV_ELEM_SIZE(type) >
                                   mapped->map.size)
                return {};
            return cv::Mat(height, width, type, mapped->map.data + offset, stride);
        };
        if (planar) {
            picture.layout = ScreenVideoBuffer::Layout::i420;
            picture.pixels = plane(0, CV_8UC1);
            picture.chroma[0] = plane(1, CV_8UC1);
            picture.chroma[1] = plane(2, CV_8UC1);
            picture.incomplete = picture.incomplete || picture.chroma[0].empty() || picture.chroma[1].empty();
        } else {
            picture.pixels = plane(0, CV_8UC4);
        }
        // The pixels are not copied: the owner keeps the sample mapped for as long as the picture
        // is held. Without it the buffer would be unmapped when onVideo returns.
        if (picture.pixels.empty()) picture.incomplete = true;
        else picture.owner = mapped;
        sink_.video(std::move(picture));
    }

    void onAudio(GstAppSink* appSink) {
        Gst::SamplePtr sample(gst_app_sink_try_pull_sample(appSink, 0));
        if (!sample || !running_) return;
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        GstCaps* caps = gst_sample_get_caps(sample.get());
        const GstStructure* format = caps ? gst_caps_get_structure(caps, 0) : nullptr;
        ScreenAudioBuffer sound;
        sound.time = runningTime(sample.get());
        int rate = 0;
        int channels = 0;
        GstMapInfo map;
        // Mapping comes last in the chain, so a failure of any check leaves nothing mapped, and
        // passing them all means exactly one unmap below.
        if (!buffer || !format || !gst_structure_get_int(format, "rate", &rate) ||
            !gst_structure_get_int(format, "channels", &channels) || sound.time.count() < 0 ||
            !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            sound.incomplete = true;
            sink_.audio(std::move(sound));
            return;
        }
        sound.incomplete = flaggedIncomplete(buffer);
        sound.sound.format = AudioBuffer::SampleFormat::float32;
        sound.sound.sampleRate = rate;
        sound.sound.channels = channels;
        // A deep copy, so the buffer can be unmapped at once.
        sound.sound.samples = QByteArray(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
        gst_buffer_unmap(buffer, &map);
        sink_.audio(std::move(sound));
    }

    // Borrowed: the sink must outlive the stream.
    ScreenStreamSink& sink_;
    std::atomic<bool> running_ = false;
    std::atomic<bool> audioLost_ = false;
    bool stopped_ = false;
    std::mutex mutex_;
    QString firstError_;  // guarded by mutex_
    Gst::ElementPtr pipeline_;
    Gst::ElementPtr videoSink_;
    // Kept so that handle() can tell an error of the sound branch from one that ends the
    // recording.
    Gst::ElementPtr audioBin_;
    Gst::ElementPtr audioSink_;
    Gst::BusPtr bus_;
    std::unique_ptr<X11ErrorGuard::Watch> windowWatch_;
};

}  // namespace

// GStreamer is set up by the first recording, not at launch, where the camera sets it up off the main thread.
GstScreenStreamSource::GstScreenStreamSource() = default;

QString GstScreenStreamSource::systemAudioDescription() {
    // Read once per process; a later change of the variable has no effect. The text must be a
    // source only, because kAudioConversion continues it with " ! ".
    static const QString description = [] {
        const QByteArray injected = qgetenv("ORLUNE_TEST_SYSTEM_AUDIO").trimmed();
        return injected.isEmpty() ? QStringLiteral("pulsesrc device=@DEFAULT_MONITOR@") : QString::fromUtf8(injected);
    }();
    return description;
}

// When a window is given, the area is ignored. The names "convert" and "videosink" must stay as
// build() looks them up, and a frame rate below 1 is raised to 1.
QString GstScreenStreamSource::videoDescription(const ScreenStreamRequest& request) {
    QString source = QStringLiteral("ximagesrc use-damage=false show-pointer=%1")
                         .arg(request.showsCursor ? QStringLiteral("true") : QStringLiteral("false"));
    if (request.windowID) {
        source += QStringLiteral(" xid=%1").arg(*request.windowID);
    } else {
        // The end values are inclusive.
        source += QStringLiteral(" startx=%1 starty=%2 endx=%3 endy=%4")
                      .arg(request.area.left())
                      .arg(request.area.top())
                      .arg(request.area.right())
                      .arg(request.area.bottom());
    }
    // The pictures reach the writer already in the movie's 4:2:0 BT.709, so
    // its thread only encodes. The conversion runs here, on the streaming
    // thread, split over kConversionThreads (a grab waits for the one before
    // it, and ximagesrc skips the pictures it is late for); a picture the
    // writer has no room for is dropped before it is converted.
    return source + QStringLiteral(" ! video/x-raw,framerate=%1/1 ! videoconvert name=convert n-threads=%2"
                                   " ! video/x-raw,format=I420,colorimetry=bt709"
                                   " ! appsink name=videosink sync=false emit-signals=false")
                        .arg(std::max(1, request.frameRate))
                        .arg(kConversionThreads);
}

// On failure nothing is left running, as the stream's destructor takes the pipeline down.
std::expected<std::unique_ptr<ScreenStream>, QString> GstScreenStreamSource::start(const ScreenStreamRequest& request,
                                                                                   ScreenStreamSink& sink) {
    // Closing the recorded window must end the recording, not the process.
    X11ErrorGuard::installNonFatalHandler();
    Gst::ensureInitialized();
    auto stream = std::make_unique<GstScreenStream>(sink);
    if (auto built = stream->build(request, request.includesAudio); !built) return std::unexpected(built.error());
    auto played = stream->play();
    // Asks for the branch rather than hasAudio(): the error that stopped the start may already
    // have marked the sound as lost, and then no second try would be made. If the pictures were
    // the cause, the second try fails too and its error is returned.
    if (!played && stream->hasAudioBranch()) {
        // The sound could not start (no sound server): the pictures alone.
        qCWarning(lcScreen, "Recording without sound: %s", qUtf8Printable(played.error()));
        // A stream is built and played once, so the retry needs a new one; the assignment destroys
        // the old one before the new pipeline is built.
        stream = std::make_unique<GstScreenStream>(sink);
        if (auto built = stream->build(request, false); !built) return std::unexpected(built.error());
        played = stream->play();
    }
    if (!played) return std::unexpected(played.error());
    return stream;
}
