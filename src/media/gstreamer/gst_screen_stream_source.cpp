#include "media/gstreamer/gst_screen_stream_source.h"

#include "media/gstreamer/grab_schedule.h"
#include "media/gstreamer/lent_planes.h"

#include "media/gstreamer/gst_handles.h"
#include "media/gstreamer/gst_runtime.h"
#include "platform/system/thread_handoff.h"
#include "platform/x11/x11_frame_grabber.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <QHashFunctions>
#include <QLoggingCategory>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcScreen)

namespace {

// Threads of the colour conversion. Two halve the time a picture waits to
// be converted, for the same processor time.
constexpr int kConversionThreads = 2;

// Pictures grabbed and not yet converted, or being converted: enough that a
// grab rarely waits for an image, each a whole picture of memory.
constexpr int kGrabImages = 3;

// The longest a screen that stands still goes without a picture in the movie.
constexpr std::chrono::seconds kLongestStill{1};

// Seed of the hash that tells whether a picture shows anything new. Any but
// zero: with seed zero Qt hashes with SipHash, about four times the processor
// time of its AES hash (1.5 against 0.4 ms for a 1080p picture, every picture
// of the recording). Pictures are compared within one recording, so one
// fixed seed does.
constexpr std::size_t kLookSeed = 0x9e37'79b9'7f4a'7c15;

constexpr char kGrabThreadName[] = "orlune.screen.grab";

// A PipeWire stream sends a picture at least every kLongestStill while its
// node lives; one silent this long has lost its node (the desktop stopped
// sharing the screen): pipewiresrc itself then just stops, saying nothing.
constexpr std::chrono::seconds kLongestSilence{3};

// How long a stop waits for the pictures already grabbed to reach the sink.
constexpr std::chrono::seconds kLongestDrain{2};

// How long a start waits for the first picture of a window the desktop
// picked: only that picture tells the window's size.
constexpr std::chrono::seconds kLongestFirstPicture{10};

constexpr char kAudioConversion[] =
    " ! audioconvert ! audioresample ! audio/x-raw,format=F32LE,layout=interleaved,rate=48000,channels=2"
    " ! appsink name=audiosink sync=false emit-signals=false";

QString takeErrorMessage(GError* error) {
    Gst::ErrorPtr owned(error);
    return owned ? QString::fromUtf8(owned->message) : QString();
}

// A mapped sample whose pixels a picture borrows until it is written.
struct MappedSample {
    Gst::SamplePtr sample;
    GstMapInfo map{};
    bool mapped = false;

    ~MappedSample() {
        if (mapped) gst_buffer_unmap(gst_sample_get_buffer(sample.get()), &map);
    }
};

std::chrono::nanoseconds runningTime(GstSample* sample) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (!buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer)) return std::chrono::nanoseconds(-1);
    const GstClockTime running = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (!GST_CLOCK_TIME_IS_VALID(running)) return std::chrono::nanoseconds(-1);
    return std::chrono::nanoseconds(std::int64_t(running));
}

// A failure of GStreamer or the X server, passed on in its own words.
std::unexpected<ScreenRecorderError> failure(QString words) {
    return std::unexpected(ScreenRecorderError::platform(std::move(words)));
}

bool flaggedIncomplete(GstBuffer* buffer) {
    return GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_GAP) ||
           GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_CORRUPTED);
}

class GstScreenStream final : public ScreenStream {
public:
    GstScreenStream(ScreenStreamSink& sink) : sink_(sink) {}
    ~GstScreenStream() override { (void)stop(); }

    std::expected<void, ScreenRecorderError> build(const ScreenStreamRequest& request, bool withAudio) {
        GError* error = nullptr;
        QString description = GstScreenStreamSource::videoDescription(request);
        pipeline_ = Gst::adoptElement(gst_parse_launch(description.toUtf8().constData(), &error));
        if (!pipeline_) return failure(takeErrorMessage(error));
        if (error) g_error_free(error);
        videoSink_.reset(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "videosink"));
        if (!videoSink_) return failure(QStringLiteral("The screen stream has no picture output."));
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
        std::memset(&callbacks, 0, sizeof callbacks);
        callbacks.new_sample = [](GstAppSink* appSink, gpointer self) {
            static_cast<GstScreenStream*>(self)->onVideo(appSink);
            return GST_FLOW_OK;
        };
        callbacks.eos = [](GstAppSink*, gpointer self) { static_cast<GstScreenStream*>(self)->onVideoDrained(); };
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
            // A picture waits here while the writer's queue is full: the pool
            // of grab images then runs dry and the grabs come late (the slots
            // they miss are counted as dropped). Converting a picture the writer
            // then drops would spend the processor time the encoder is short of.
            GstPad* pad = gst_element_get_static_pad(convert.get(), "sink");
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
        if (request.pipeWire) {
            // A PipeWire stream brings its own pictures.
            if (auto timed = timeSharedPictures(); !timed) return timed;
            if (request.desktopPicksWindow) return sizeByFirstPicture();
            return {};
        }
        X11FrameGrabber::Target target;
        target.window = request.windowID;
        target.area = request.area;
        target.size = request.frameSize;
        target.drawsPointer = request.showsCursor;
        auto grabber = X11FrameGrabber::open(target, kGrabImages);
        if (!grabber) return failure(grabber.error().message);
        grabber_ = std::move(*grabber);
        grabSource_.reset(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "grabs"));
        if (!grabSource_) return failure(QStringLiteral("The screen stream has no picture input."));
        period_ = std::chrono::nanoseconds(1'000'000'000 / std::max(1, request.frameRate));
        return {};
    }

    std::expected<void, ScreenRecorderError> play() {
        running_ = true;
        const auto failed = [this] {
            running_ = false;
            gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
            std::lock_guard lock(mutex_);
            if (!firstError_.isEmpty()) return failure(firstError_);
            // Only the sound failed: the pictures are not to blame.
            if (!soundError_.isEmpty())
                return failure(QStringLiteral("The system sound could not be started: ") + soundError_);
            return failure(QStringLiteral("The screen stream could not be started."));
        };
        if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return failed();
        // Live throughout, so the pipeline gets there without waiting for a picture.
        const GstStateChangeReturn reached = gst_element_get_state(pipeline_.get(), nullptr, nullptr, 5 * GST_SECOND);
        if (reached != GST_STATE_CHANGE_SUCCESS && reached != GST_STATE_CHANGE_NO_PREROLL) return failed();
        // Pictures are timed on the pipeline's clock, as its sound is.
        clock_.reset(gst_element_get_clock(pipeline_.get()));
        if (!clock_) return failed();
        baseTime_ = gst_element_get_base_time(pipeline_.get());
        played_ = true;
        if (!grabber_) {
            grabThread_ = std::thread([this] {
                pthread_setname_np(pthread_self(), QByteArray(kGrabThreadName).left(15).constData());
                watchSilence();
            });
            return {};
        }
        grabThread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), QByteArray(kGrabThreadName).left(15).constData());
            grabLoop();
        });
        return {};
    }

    std::expected<void, ScreenRecorderError> stop() override {
        running_ = false;
        if (!pipeline_ || stopped_) return {};
        stopped_ = true;
        {
            std::lock_guard lock(wakeMutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (grabber_) grabber_->cancel();
        if (grabThread_.joinable()) grabThread_.join();
        if (played_) drain();
        delivering_ = false;
        const bool refused = gst_element_set_state(pipeline_.get(), GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE;
        if (bus_) gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
        if (refused) return failure(QStringLiteral("The screen stream did not stop."));
        return {};
    }

    // Sound that failed while the stream started (no sound server) counts as none.
    bool hasAudio() const override { return audioSink_ != nullptr && !audioLost_; }
    bool hasAudioBranch() const { return audioSink_ != nullptr; }

    std::optional<QSize> pictureSize() const override {
        std::lock_guard lock(wakeMutex_);
        return pictureSize_;
    }

    // For a stream sized by its first picture: waits for that picture (a
    // format alone is not one), or fails when none comes in time.
    std::expected<void, ScreenRecorderError> awaitPictureSize() {
        std::unique_lock lock(wakeMutex_);
        if (wake_.wait_for(lock, kLongestFirstPicture, [this] { return pictureSize_.has_value() || stopping_; }) &&
            pictureSize_)
            return {};
        return failure(QStringLiteral("The shared window sent no picture."));
    }

private:
    // A shared stream's pictures are timed on the pipeline's clock as they
    // leave its source, as its sound is, whatever times the stream carries
    // or the PipeWire source gives them. The source's own clock (which the
    // pipeline would otherwise take) and its stamps follow the PipeWire
    // link, and a new link, after a renegotiation, starts them over on
    // another base (the pictures after the first then sat as far from it as
    // the machine had been up). The system's monotonic clock knows no link.
    std::expected<void, ScreenRecorderError> timeSharedPictures() {
        Gst::ElementPtr shared{gst_bin_get_by_name(GST_BIN(pipeline_.get()), "shared")};
        if (!shared) return failure(QStringLiteral("The screen stream has no picture input."));
        Gst::ObjectPtr<GstClock> monotonic(gst_system_clock_obtain());
        gst_pipeline_use_clock(GST_PIPELINE(pipeline_.get()), monotonic.get());
        Gst::PadPtr pad{gst_element_get_static_pad(shared.get(), "src")};
        gst_pad_add_probe(
            pad.get(), GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad* source, GstPadProbeInfo* info, gpointer self) {
                return static_cast<GstScreenStream*>(self)->stampShared(source, info);
            },
            this, nullptr);
        // Nothing after the source may make it renegotiate: pipewiresrc
        // answers a reconfiguration by leaving the stream and joining it
        // anew, which a producer that serves one reader may refuse (the
        // recording then stopped by itself) and which restarts the stream's
        // clock. What it sends suits the conversions after it as it is. The
        // request is stopped where it would reach the source: the source's
        // own pad marks itself for it before any probe there sees it.
        Gst::PadPtr next{gst_pad_get_peer(pad.get())};
        if (!next) return failure(QStringLiteral("The screen stream has no picture input."));
        gst_pad_add_probe(
            next.get(), GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
            [](GstPad*, GstPadProbeInfo* info, gpointer) {
                return GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_RECONFIGURE ? GST_PAD_PROBE_DROP
                                                                                                : GST_PAD_PROBE_OK;
            },
            nullptr, nullptr);
        return {};
    }

    // On the source's streaming thread: the picture is stamped with the
    // pipeline's running time now. Until the pipeline plays there is no
    // base time to count from; what comes before is stamped at its start.
    GstPadProbeReturn stampShared(GstPad* source, GstPadProbeInfo* info) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!buffer) return GST_PAD_PROBE_OK;
        GstClockTime running = 0;
        if (Gst::ObjectPtr<GstClock> clock{gst_element_get_clock(pipeline_.get())}) {
            const GstClockTime now = gst_clock_get_time(clock.get());
            const GstClockTime base = gst_element_get_base_time(pipeline_.get());
            if (GST_CLOCK_TIME_IS_VALID(now) && GST_CLOCK_TIME_IS_VALID(base) && now > base) running = now - base;
        }
        GstClockTime position = running;
        if (GstEvent* sticky = gst_pad_get_sticky_event(source, GST_EVENT_SEGMENT, 0)) {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(sticky, &segment);
            if (segment && segment->format == GST_FORMAT_TIME) {
                const GstClockTime inSegment = gst_segment_position_from_running_time(segment, GST_FORMAT_TIME, running);
                if (GST_CLOCK_TIME_IS_VALID(inSegment)) position = inSegment;
            }
            gst_event_unref(sticky);
        }
        buffer = gst_buffer_make_writable(buffer);
        GST_BUFFER_PTS(buffer) = position;
        GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        return GST_PAD_PROBE_OK;
    }

    // A window the desktop picked is recorded at its own size, known from
    // the format its first picture comes in: whole pixels, less an odd last
    // column or row (the encoder takes even sizes), never scaled or
    // bordered. A window resized later is fitted into that size, keeping its
    // shape. The start waits for that first picture itself, not only its
    // format: a stream that agrees on a format and sends nothing has not
    // shared a window.
    std::expected<void, ScreenRecorderError> sizeByFirstPicture() {
        Gst::ElementPtr shared{gst_bin_get_by_name(GST_BIN(pipeline_.get()), "shared")};
        evenSides_.reset(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "evensides"));
        frame_.reset(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "frame"));
        if (!shared || !evenSides_ || !frame_) return failure(QStringLiteral("The screen stream has no picture input."));
        Gst::PadPtr pad{gst_element_get_static_pad(shared.get(), "src")};
        gst_pad_add_probe(
            pad.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_BUFFER),
            [](GstPad*, GstPadProbeInfo* info, gpointer self) {
                auto* stream = static_cast<GstScreenStream*>(self);
                if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER)
                    return stream->firstPictureCame() ? GST_PAD_PROBE_REMOVE : GST_PAD_PROBE_OK;
                GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
                GstCaps* caps = nullptr;
                gst_event_parse_caps(event, &caps);
                stream->sizeFrom(caps);
                return GST_PAD_PROBE_OK;
            },
            this, nullptr);
        return {};
    }

    // On the streaming thread, before the caps reach the crop and until the
    // first picture follows them: the format the first picture comes in
    // fixes the frame's size. Set here, the crop and the frame take it as
    // the format passes them, with no renegotiation.
    void sizeFrom(GstCaps* caps) {
        GstVideoInfo info;
        if (!caps || !gst_video_info_from_caps(&info, caps)) return;
        const int width = GST_VIDEO_INFO_WIDTH(&info);
        const int height = GST_VIDEO_INFO_HEIGHT(&info);
        if (width < 2 || height < 2) return;
        {
            std::lock_guard lock(wakeMutex_);
            if (pictureSize_) return;
            formatSize_ = QSize(width & ~1, height & ~1);
        }
        g_object_set(evenSides_.get(), "right", width & 1, "bottom", height & 1, nullptr);
        Gst::CapsPtr fixed(gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width & ~1, "height", G_TYPE_INT,
                                               height & ~1, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr));
        g_object_set(frame_.get(), "caps", fixed.get(), nullptr);
    }

    // On the streaming thread: a picture is on its way, in the format last
    // agreed. True once the frame's size is settled by it.
    bool firstPictureCame() {
        {
            std::lock_guard lock(wakeMutex_);
            if (pictureSize_) return true;
            // A picture in no format the frame could take: the next one may be.
            if (!formatSize_) return false;
            pictureSize_ = formatSize_;
        }
        wake_.notify_all();
        return true;
    }

    // Grabs on a fixed schedule of one picture a period (GrabSchedule), on the
    // clock the pictures are stamped with, and stamps each picture with its
    // slot's time, so the movie's pictures lie on the frame grid. A grab that
    // comes late keeps its slot and the schedule stays put; one later than a
    // whole period has missed the slots it passed over, which the sink counts
    // as dropped. A picture that shows nothing new is held back; the newest
    // of those goes out once kLongestStill has passed without a picture, and
    // at the stop, so the movie's fragments keep coming and it lasts to its end.
    void grabLoop() {
        using Steady = std::chrono::steady_clock;
        const auto clockNow = [this] { return GrabSchedule::Time(gst_clock_get_time(clock_.get())); };
        GrabSchedule schedule(clockNow(), period_);
        bool warmedUp = false;
        bool counting = false;                // a picture has gone to the sink: missed slots are lost ones
        std::optional<std::size_t> lastLook;  // what the last picture showed
        GstClockTime lastSentAt = 0;
        std::optional<std::pair<X11FrameGrabber::Frame, GstClockTime>> still;  // held back, unchanged
        const auto sendStill = [&] {
            if (!still) return;
            lastSentAt = still->second;
            push(std::move(still->first), still->second, false);
            still.reset();
        };
        while (true) {
            {
                const auto wait = std::max(schedule.due() - clockNow(), GrabSchedule::Time(0));
                std::unique_lock lock(wakeMutex_);
                wake_.wait_until(lock, Steady::now() + wait, [this] { return stopping_; });
                if (stopping_) {
                    sendStill();
                    return;
                }
            }
            // Before the sink takes pictures one is enough to set the
            // conversion up; more would hold the grab images that the first
            // pictures of the recording need.
            if (warmedUp && !sink_.takesPictures()) {
                (void)schedule.take(clockNow());
                continue;
            }
            bool early = false;
            GrabSchedule::Slot slot;
            auto frame = grabber_->grab([&] {
                early = !sink_.takesPictures();
                slot = schedule.take(clockNow());
            });
            if (!early && counting && slot.missed > 0) sink_.picturesMissed(slot.missed);
            if (!frame) {
                switch (frame.error().kind) {
                case X11FrameGrabber::Error::Kind::cancelled: return;
                case X11FrameGrabber::Error::Kind::refused: {
                    ScreenVideoBuffer picture;
                    picture.incomplete = true;
                    if (running_) sink_.video(std::move(picture));
                    continue;
                }
                case X11FrameGrabber::Error::Kind::windowGone:
                case X11FrameGrabber::Error::Kind::connectionLost:
                    if (running_.exchange(false)) sink_.stoppedByItself(frame.error().message);
                    return;
                }
            }
            const auto at = GstClockTime(slot.at.count());
            warmedUp = warmedUp || early;
            if (early) {
                push(std::move(*frame), at, true);
                continue;
            }
            counting = true;
            const std::size_t look = qHashBits(frame->pixels.get(), frame->bytes(), kLookSeed);
            const bool unchanged = lastLook == look;
            lastLook = look;
            if (unchanged && at - lastSentAt < GstClockTime(std::chrono::nanoseconds(kLongestStill).count())) {
                still.emplace(std::move(*frame), at);
                continue;
            }
            // A new picture: the still before it added nothing the last one sent did not show.
            still.reset();
            lastSentAt = at;
            push(std::move(*frame), at, false);
        }
    }

    // For a PipeWire stream: ends it by itself once it has gone silent
    // after its first picture.
    void watchSilence() {
        using Steady = std::chrono::steady_clock;
        while (true) {
            {
                std::unique_lock lock(wakeMutex_);
                if (wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_; })) return;
            }
            const auto last = lastPictureAt_.load();
            if (last == Steady::duration::zero()) continue;
            if (Steady::now().time_since_epoch() - last < kLongestSilence) continue;
            if (running_.exchange(false)) sink_.stoppedByItself(QStringLiteral("The shared screen's stream ended."));
            return;
        }
    }

    // The pictures grabbed before the stop still reach the sink: the end of
    // the stream follows them through the conversion. A writer that has
    // stalled for good cuts this short.
    void drain() {
        {
            // A failed pipeline would never pass the end on.
            std::lock_guard lock(mutex_);
            if (!firstError_.isEmpty()) return;
        }
        if (grabSource_) {
            if (gst_app_src_end_of_stream(GST_APP_SRC(grabSource_.get())) != GST_FLOW_OK) return;
        } else if (!gst_element_send_event(pipeline_.get(), gst_event_new_eos())) {
            return;
        }
        std::unique_lock lock(wakeMutex_);
        wake_.wait_for(lock, kLongestDrain, [this] { return drained_; });
    }

    void onVideoDrained() {
        {
            std::lock_guard lock(wakeMutex_);
            drained_ = true;
        }
        wake_.notify_all();
    }

    // A picture taken before the sink took pictures still goes through, so
    // the conversion is set up when the recording starts, but is not delivered.
    void push(X11FrameGrabber::Frame frame, GstClockTime at, bool early) {
        // The buffer borrows the picture's image and hands it back to the
        // grabber's pool when GStreamer lets it go.
        using Holder = std::shared_ptr<std::uint8_t>;
        std::uint8_t* const pixels = frame.pixels.get();
        const std::size_t bytes = frame.bytes();
        // The holder is let go on GStreamer's streaming thread.
        Holder* const holder = std::make_unique<Holder>(std::move(frame.pixels)).release();
        ThreadHandoff::release(holder);
        GstBuffer* buffer =
            gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, pixels, bytes, 0, bytes, holder, [](gpointer held) {
                ThreadHandoff::acquire(held);
                std::unique_ptr<Holder>(static_cast<Holder*>(held)).reset();
            });
        GST_BUFFER_PTS(buffer) = at >= baseTime_ ? at - baseTime_ : 0;
        GST_BUFFER_DURATION(buffer) = GstClockTime(period_.count());
        if (early) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DROPPABLE);
        gst_app_src_push_buffer(GST_APP_SRC(grabSource_.get()), buffer);
    }

    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
        auto* self = static_cast<GstScreenStream*>(data);
        self->handle(message);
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
                std::lock_guard lock(mutex_);
                if (soundError_.isEmpty()) soundError_ = reason;
                return;
            }
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            reason = QStringLiteral("The screen stream ended.");
        } else {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            if (firstError_.isEmpty()) firstError_ = reason;
        }
        if (running_.exchange(false)) sink_.stoppedByItself(reason);
    }

    void onVideo(GstAppSink* appSink) {
        Gst::SamplePtr sample(gst_app_sink_try_pull_sample(appSink, 0));
        if (sample) lastPictureAt_ = std::chrono::steady_clock::now().time_since_epoch();
        // Pictures still come while a stop drains them.
        if (!sample || !delivering_) return;
        // A stream that is not grabbed on our schedule: what comes before the
        // writer takes pictures is left out here.
        if (!grabber_ && !sink_.takesPictures()) return;
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        if (buffer && GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DROPPABLE)) return;
        GstCaps* caps = gst_sample_get_caps(sample.get());
        GstVideoInfo info;
        ScreenVideoBuffer picture;
        picture.time = runningTime(sample.get());
        if (!buffer || !caps || !gst_video_info_from_caps(&info, caps) || picture.time.count() < 0) {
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
            if (height <= 0 || offset + stride * std::size_t(height - 1) + std::size_t(width) * CV_ELEM_SIZE(type) >
                                   mapped->map.size)
                return {};
            return cv::Mat(height, width, type, mapped->map.data + offset, stride);
        };
        if (planar) {
            // Lent with the sample: the writer then passes them to the
            // encoder as they are, where a bare view would be copied first.
            picture.layout = ScreenVideoBuffer::Layout::i420;
            picture.pixels = LentPlanes::lend(plane(0, CV_8UC1), mapped);
            picture.chroma[0] = LentPlanes::lend(plane(1, CV_8UC1), mapped);
            picture.chroma[1] = LentPlanes::lend(plane(2, CV_8UC1), mapped);
            picture.incomplete = picture.incomplete || picture.chroma[0].empty() || picture.chroma[1].empty();
        } else {
            picture.pixels = plane(0, CV_8UC4);
        }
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
        sound.sound.samples = QByteArray(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
        gst_buffer_unmap(buffer, &map);
        sink_.audio(std::move(sound));
    }

    ScreenStreamSink& sink_;
    std::atomic<bool> running_ = false;
    std::atomic<bool> audioLost_ = false;
    std::atomic<bool> delivering_ = true;
    bool stopped_ = false;
    bool played_ = false;
    // When the last picture left the pipeline (steady clock); zero before the first.
    std::atomic<std::chrono::steady_clock::duration> lastPictureAt_{std::chrono::steady_clock::duration::zero()};
    std::mutex mutex_;
    QString firstError_;  // guarded by mutex_
    QString soundError_;  // the sound's first failure; guarded by mutex_
    Gst::ElementPtr pipeline_;
    Gst::ElementPtr grabSource_;
    Gst::ElementPtr videoSink_;
    Gst::ElementPtr audioBin_;
    Gst::ElementPtr audioSink_;
    Gst::BusPtr bus_;
    Gst::ObjectPtr<GstClock> clock_;
    GstClockTime baseTime_ = 0;
    std::chrono::nanoseconds period_{1'000'000'000 / 60};
    std::unique_ptr<X11FrameGrabber> grabber_;
    // A window's stream: the crop to even sides and the frame's size, set by its first picture.
    Gst::ElementPtr evenSides_;
    Gst::ElementPtr frame_;
    mutable std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by wakeMutex_
    bool drained_ = false;   // guarded by wakeMutex_
    std::optional<QSize> formatSize_;   // the frame's size by the format last agreed; guarded by wakeMutex_
    std::optional<QSize> pictureSize_;  // the frame's size, once a picture came in it; guarded by wakeMutex_
    std::thread grabThread_;
};

}  // namespace

// GStreamer is set up by the first recording, not at launch, where the camera sets it up off the main thread.
GstScreenStreamSource::GstScreenStreamSource() = default;

QString GstScreenStreamSource::systemAudioDescription() {
    static const QString description = [] {
        const QByteArray injected = qgetenv("ORLUNE_TEST_SYSTEM_AUDIO").trimmed();
        return injected.isEmpty() ? QStringLiteral("pulsesrc device=@DEFAULT_MONITOR@") : QString::fromUtf8(injected);
    }();
    return description;
}

QString GstScreenStreamSource::videoDescription(const ScreenStreamRequest& request) {
    // The grab thread feeds the pictures in; the pool of grab images bounds
    // what waits here, so the source's own queue is left unbounded. A
    // PipeWire stream shows a whole display, at whatever size the desktop
    // streams it: it is brought to the display's pixels, then cut to the
    // area. A still screen sends no pictures, so the last one is sent again
    // after kLongestStill.
    const QString source = request.pipeWire ? pipeWireDescription(request) :
        QStringLiteral("appsrc name=grabs is-live=true format=time block=false max-bytes=0"
                       " caps=\"video/x-raw,format=BGRx,width=%1,height=%2,framerate=%3/1\"")
            .arg(request.frameSize.width())
            .arg(request.frameSize.height())
            .arg(std::max(1, request.frameRate));
    // The pictures reach the writer already in the movie's 4:2:0 BT.709, so
    // its thread only encodes. The conversion runs on the source's streaming
    // thread, split over kConversionThreads, apart from the grabs. Before a
    // picture is converted the writer may hold it back for room in its queue
    // (which holds the grabs back in turn), or drop it after a longer stall.
    return source + QStringLiteral(" ! videoconvert name=convert n-threads=%1"
                                   " ! video/x-raw,format=I420,colorimetry=bt709"
                                   " ! appsink name=videosink sync=false async=false emit-signals=false")
                        .arg(kConversionThreads);
}

QString GstScreenStreamSource::pipeWireDescription(const ScreenStreamRequest& request) {
    if (request.desktopPicksWindow) {
        // The frame takes the window's size from its first picture (the
        // crop and the frame's caps are set as its format comes); a window
        // resized later keeps its shape inside the frame.
        return QStringLiteral("pipewiresrc name=shared fd=%1 path=%2 do-timestamp=true always-copy=true keepalive-time=%3"
                              " ! videocrop name=evensides ! videoscale add-borders=true ! capsfilter name=frame")
            .arg(request.pipeWire->fd)
            .arg(request.pipeWire->node)
            .arg(std::chrono::milliseconds(kLongestStill).count());
    }
    const QRect display = request.display.isEmpty() ? request.area : request.display;
    const QRect area = request.area.intersected(display).translated(-display.topLeft());
    return QStringLiteral("pipewiresrc name=shared fd=%1 path=%2 do-timestamp=true always-copy=true keepalive-time=%3"
                          " ! videoscale ! video/x-raw,width=%4,height=%5"
                          " ! videocrop left=%6 top=%7 right=%8 bottom=%9")
        .arg(request.pipeWire->fd)
        .arg(request.pipeWire->node)
        .arg(std::chrono::milliseconds(kLongestStill).count())
        .arg(display.width())
        .arg(display.height())
        .arg(area.left())
        .arg(area.top())
        .arg(display.width() - area.right() - 1)
        .arg(display.height() - area.bottom() - 1);
}

std::expected<std::unique_ptr<ScreenStream>, ScreenRecorderError> GstScreenStreamSource::start(
    const ScreenStreamRequest& request, ScreenStreamSink& sink) {
    Gst::ensureInitialized();
    auto stream = std::make_unique<GstScreenStream>(sink);
    if (auto built = stream->build(request, request.includesAudio); !built) return std::unexpected(built.error());
    auto played = stream->play();
    if (!played && stream->hasAudioBranch()) {
        // The sound could not start (no sound server): the pictures alone.
        qCWarning(lcScreen, "Recording without sound: %s", qUtf8Printable(played.error().errorDescription()));
        stream = std::make_unique<GstScreenStream>(sink);
        if (auto built = stream->build(request, false); !built) return std::unexpected(built.error());
        played = stream->play();
    }
    if (!played) return std::unexpected(played.error());
    if (request.pipeWire && request.desktopPicksWindow) {
        if (auto sized = stream->awaitPictureSize(); !sized) return std::unexpected(sized.error());
    }
    return stream;
}
