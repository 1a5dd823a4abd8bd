/*
 * Runs a playbin whose video ends in an appsink and turns what happens on GStreamer's threads into
 * Qt signals on the player's own thread. The sink callbacks copy pictures into one slot guarded by
 * a mutex and queue a delivery, while errors and end of stream are queued with a generation
 * number. teardown() raises that number, so calls queued for an earlier pipeline do nothing. Until
 * load() succeeds, play(), pause() and the seeks return at once.
 */
#include "media/movies/movie_player.h"

#include "media/gstreamer/gst_runtime.h"
#include "platform/system/observable_field.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcPlayer, "com.renholt.tamsel.player")

Gst::ElementPtr makeElement(const char* factory) { return Gst::adoptElement(gst_element_factory_make(factory, nullptr)); }

// The desktop's audio output when it can open (a sound server or device
// answers), else a sink that throws the sound away in real time, so the
// movie still plays at its own pace.
Gst::ElementPtr makeAudioSink() {
    // Going to READY makes the sink open its device, which is the test wanted here. Back at NULL,
    // it can follow playbin's own state changes.
    Gst::ElementPtr sink = makeElement("autoaudiosink");
    if (sink && gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(sink.get(), GST_STATE_NULL);
        return sink;
    }
    if (sink) gst_element_set_state(sink.get(), GST_STATE_NULL);
    Gst::ElementPtr silent = makeElement("fakesink");
    if (silent) g_object_set(silent.get(), "sync", TRUE, nullptr);
    return silent;
}

}  // namespace

MoviePlayer::MoviePlayer(QObject* parent) : QObject(parent) { Gst::ensureInitialized(); }

MoviePlayer::~MoviePlayer() { teardown(); }

void MoviePlayer::teardown() {
    ++generation_;
    // The callbacks hold a bare `this`, so the threads that call them must have ended before the
    // handler, the bus and the pipeline go.
    if (playbin_) gst_element_set_state(playbin_.get(), GST_STATE_NULL);  // joins the streaming threads
    if (bus_) gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
    bus_.reset();
    playbin_.reset();
}

void MoviePlayer::load(const QString& path) {
    teardown();
    path_ = path;
    error_.clear();
    {
        QMutexLocker locker(&frameLock_);
        latest_ = QImage();
    }
    Q_EMIT frameChanged();

    Gst::ElementPtr playbin = makeElement("playbin");
    Gst::ElementPtr videoSink = makeElement("appsink");
    Gst::ElementPtr audioSink = makeAudioSink();
    if (!playbin || !videoSink) {
        handleError(tr("The movie player is not installed."));
        return;
    }
    Gst::CapsPtr caps(gst_caps_from_string("video/x-raw,format=BGRx"));
    // An appsink emits no signals by default, and the two handlers below need them. `sync` hands
    // out frames at their clock time; one buffer with `drop` loses old frames rather than stalling
    // the pipeline.
    g_object_set(videoSink.get(), "caps", caps.get(), "max-buffers", 1u, "drop", TRUE, "sync", TRUE,
                 "emit-signals", TRUE, nullptr);
    g_signal_connect(videoSink.get(), "new-sample", G_CALLBACK(&MoviePlayer::onSample), this);
    g_signal_connect(videoSink.get(), "new-preroll", G_CALLBACK(&MoviePlayer::onPreroll), this);
    // Set as properties, never spliced into a description: the path is outside input.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    g_object_set(playbin.get(), "uri", uri.constData(), "video-sink", videoSink.get(), nullptr);
    if (audioSink) g_object_set(playbin.get(), "audio-sink", audioSink.get(), nullptr);
    // A movie whose track says how to turn it (a phone held upright) is shown
    // turned, as its thumbnail is.
    if (Gst::ElementPtr upright = makeElement("videoflip")) {
        gst_util_set_object_arg(G_OBJECT(upright.get()), "video-direction", "auto");
        g_object_set(playbin.get(), "video-filter", upright.get(), nullptr);
    }

    playbin_ = std::move(playbin);
    bus_.reset(gst_element_get_bus(playbin_.get()));
    gst_bus_set_sync_handler(bus_.get(), &MoviePlayer::onBusMessage, this, nullptr);
    // The change normally completes on other threads: only an immediate failure shows here, and a
    // later one, such as undecodable data, arrives over the bus.
    if (gst_element_set_state(playbin_.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        handleError(tr("The movie could not be opened."));
        return;
    }
    setState(State::paused);
}

void MoviePlayer::play() {
    if (!playbin_ || state_ == State::empty) return;
    if (range_ && state_ != State::playing) {
        // A frame's length short of the end counts as the end: a play from
        // where the last one stopped starts again.
        constexpr double kEndSlack = 0.04;
        const auto [from, to] = *range_;
        // With a range of 2 to 5 seconds, a position of 4.97 is past the limit of 4.96 and starts
        // again at 2, while 3.5 carries on from 3.5.
        const double at = double(position()) / 1000;
        const double start = at >= from && at < to - kEndSlack ? at : from;
        // The seek that sets where playback stops; a scrub since has cleared it.
        gst_element_seek(playbin_.get(), 1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                         GST_SEEK_TYPE_SET, static_cast<gint64>(std::llround(start * double(GST_SECOND))),
                         GST_SEEK_TYPE_SET, static_cast<gint64>(std::llround(to * double(GST_SECOND))));
    }
    if (gst_element_set_state(playbin_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return;
    setState(State::playing);
}

void MoviePlayer::setPlayRange(std::optional<std::pair<double, double>> range) {
    // Written as a negation so that a NaN bound is refused along with an empty or reversed range.
    // The range is only stored here for play() to apply, and it outlasts load() and clear().
    if (range && !(range->second > range->first)) range.reset();
    range_ = range;
}

void MoviePlayer::pause() {
    if (!playbin_ || state_ != State::playing) return;
    gst_element_set_state(playbin_.get(), GST_STATE_PAUSED);
    setState(State::paused);
}

void MoviePlayer::seek(qint64 milliseconds) {
    if (!playbin_ || state_ == State::empty) return;
    gst_element_seek_simple(playbin_.get(), GST_FORMAT_TIME,
                            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            std::max<qint64>(0, milliseconds) * GST_MSECOND);
}

void MoviePlayer::seekTo(double seconds) {
    if (!playbin_ || state_ == State::empty) return;
    // llround() has no defined result for NaN or infinity, so those go to the start, as negative
    // times do.
    const double clamped = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    gst_element_seek_simple(playbin_.get(), GST_FORMAT_TIME,
                            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            static_cast<gint64>(std::llround(clamped * double(GST_SECOND))));
}

void MoviePlayer::clear() {
    teardown();
    path_.clear();
    {
        QMutexLocker locker(&frameLock_);
        latest_ = QImage();
    }
    setState(State::empty);
    Q_EMIT frameChanged();
}

// The returned image shares its pixels with the slot; it stays valid afterwards because
// takeSample() replaces the slot's image and never writes into it.
QImage MoviePlayer::frame() const {
    QMutexLocker locker(&frameLock_);
    return latest_;
}

qint64 MoviePlayer::position() const {
    gint64 at = 0;
    if (!playbin_ || !gst_element_query_position(playbin_.get(), GST_FORMAT_TIME, &at) || at < 0) return 0;
    return at / GST_MSECOND;
}

qint64 MoviePlayer::duration() const {
    gint64 length = 0;
    if (!playbin_ || !gst_element_query_duration(playbin_.get(), GST_FORMAT_TIME, &length) || length < 0) return 0;
    return length / GST_MSECOND;
}

bool MoviePlayer::isPipelineNull() const {
    if (!playbin_) return true;
    GstState current = GST_STATE_NULL;
    gst_element_get_state(playbin_.get(), &current, nullptr, 0);
    return current == GST_STATE_NULL;
}

GstFlowReturn MoviePlayer::onSample(GstElement* sink, gpointer self) {
    Gst::SamplePtr sample(gst_app_sink_pull_sample(GST_APP_SINK(sink)));
    if (sample) static_cast<MoviePlayer*>(self)->takeSample(sample.get());
    return GST_FLOW_OK;
}

// Called for the frame that a paused pipeline holds ready, which is how load() and a seek while
// paused get their picture shown.
GstFlowReturn MoviePlayer::onPreroll(GstElement* sink, gpointer self) {
    Gst::SamplePtr sample(gst_app_sink_pull_preroll(GST_APP_SINK(sink)));
    if (sample) static_cast<MoviePlayer*>(self)->takeSample(sample.get());
    return GST_FLOW_OK;
}

// On a streaming thread: copies the frame into the slot and, unless a
// delivery is already on its way, asks the main thread to take it.
void MoviePlayer::takeSample(GstSample* sample) {
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return;
    GstVideoFrame mapped;
    if (!gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) return;
    // BGRx in memory is QImage's RGB32 on a little-endian machine.
    const QImage view(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0)),
                      GST_VIDEO_FRAME_WIDTH(&mapped), GST_VIDEO_FRAME_HEIGHT(&mapped),
                      GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0), QImage::Format_RGB32);
    // `view` borrows the mapped buffer, whose rows may be padded to the stride; the deep copy must
    // be made before the unmap takes that memory away.
    QImage copy = view.copy();
    gst_video_frame_unmap(&mapped);
    {
        QMutexLocker locker(&frameLock_);
        latest_ = std::move(copy);
    }
    // Only the first frame since the last delivery queues a call. If three arrive before the main
    // thread is free, it gets one signal and frame() returns the third.
    if (!deliveryPending_.exchange(true))
        QMetaObject::invokeMethod(this, &MoviePlayer::deliverFrame, Qt::QueuedConnection);
}

void MoviePlayer::deliverFrame() {
    // Lowered before the signal: a frame that lands while slots run then queues a delivery of its
    // own, where the other order could leave it unannounced.
    deliveryPending_.store(false);
    Q_EMIT frameChanged();
}

// Runs on whichever thread posts the message, often a streaming thread. The pipeline can't be
// stopped from there, since going to NULL waits for that thread, so the handling is queued. With
// the player as context, Qt drops the call if the player is gone.
GstBusSyncReply MoviePlayer::onBusMessage(GstBus*, GstMessage* message, gpointer self) {
    auto* player = static_cast<MoviePlayer*>(self);
    const quint64 generation = player->generation_.load();
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        g_free(debug);
        const QString text = error ? QString::fromUtf8(error->message) : QString();
        if (error) g_error_free(error);
        QMetaObject::invokeMethod(
            player,
            [player, generation, text] {
                // Compared on the player's thread, where teardown() runs too, so the number can't
                // change between the check and the call.
                if (generation == player->generation_.load()) player->handleError(text);
            },
            Qt::QueuedConnection);
        break;
    }
    case GST_MESSAGE_EOS:
        QMetaObject::invokeMethod(
            player,
            [player, generation] {
                if (generation == player->generation_.load()) player->handleEnd();
            },
            Qt::QueuedConnection);
        break;
    default: break;
    }
    // Nobody pops this bus: dropping every message keeps it from growing.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void MoviePlayer::handleError(const QString& message) {
    error_ = message.isEmpty() ? tr("The movie could not be played.") : message;
    qCWarning(lcPlayer, "Playback failed: %s", qUtf8Printable(error_));
    if (playbin_) gst_element_set_state(playbin_.get(), GST_STATE_NULL);
    setState(State::empty);
    Q_EMIT errorOccurred(error_);
}

// End of stream comes at the movie's own end and also at the stop time that play() sets for a
// range. Pausing rather than stopping keeps the pipeline and its position for a later seek.
void MoviePlayer::handleEnd() {
    if (!playbin_) return;
    gst_element_set_state(playbin_.get(), GST_STATE_PAUSED);
    setState(State::paused);
    Q_EMIT finished();
}

void MoviePlayer::setState(State state) { setField(this, state_, state, &MoviePlayer::stateChanged); }
