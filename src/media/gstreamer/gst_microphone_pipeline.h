#pragma once

#include "media/gstreamer/gst_handles.h"
#include "media/gstreamer/microphone_error.h"
#include "media/sound/audio_buffer.h"

#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// One live sound input:
//   source ! audioconvert ! audioresample ! 48 kHz float mono or stereo ! appsink
// The source is the default microphone (a GStreamer device monitor on
// "Audio/Source", the default device first, never the monitor of an output)
// or, for tests, a GStreamer source description. Each buffer is copied and
// handed to the sample handler on the pipeline's streaming thread, stamped on
// the monotonic clock the camera frames use. The sink holds a few buffers at
// most and drops older ones, so a stalled receiver costs sound, never memory.
// Errors the pipeline posts reach the error handler on a GStreamer thread.
//
// Built, played and halted on one serial thread.
class GstMicrophonePipeline {
public:
    using SampleHandler = std::function<void(AudioBuffer buffer)>;
    using ErrorHandler = std::function<void(const MicrophoneError& error)>;

    // `description` empty: the default microphone.
    static std::expected<std::unique_ptr<GstMicrophonePipeline>, MicrophoneError> create(const QString& description,
                                                                                        SampleHandler onSamples,
                                                                                        ErrorHandler onError);

    ~GstMicrophonePipeline();
    GstMicrophonePipeline(const GstMicrophonePipeline&) = delete;
    GstMicrophonePipeline& operator=(const GstMicrophonePipeline&) = delete;

    // Sets the pipeline playing; the error when it refuses at once (no sound
    // server, say). Later failures arrive through the error handler.
    std::expected<void, MicrophoneError> play();
    // Takes the pipeline down to NULL, releasing the device; no handler is
    // called once it returns. Safe to call when not playing.
    void halt();

    // The name of the device in use, or the description.
    const QString& name() const { return name_; }

private:
    GstMicrophonePipeline(SampleHandler onSamples, ErrorHandler onError);

    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    static GstFlowReturn onNewSample(GstElement* sink, gpointer self);
    void deliver(GstSample* sample);

    SampleHandler onSamples_;
    ErrorHandler onError_;
    QString name_;
    // Errors posted while play() decides are its answer; later ones go to the handler.
    std::mutex errorMutex_;
    bool playing_ = false;     // guarded by errorMutex_
    std::optional<MicrophoneError> heldError_;  // guarded by errorMutex_
    Gst::ElementPtr pipeline_;
    Gst::ElementPtr sink_;
    Gst::BusPtr bus_;
};
