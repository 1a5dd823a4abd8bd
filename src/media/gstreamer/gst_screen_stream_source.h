#pragma once

#include "media/gstreamer/screen_stream_source.h"

#include <QString>

// The screen's streams, one GStreamer pipeline per recording so that
// pictures and sound share one clock:
//   appsrc (BGRx, fed by an X11FrameGrabber on the "orlune.screen.grab" thread) ! videoconvert ! I420 ! appsink
// or, for a request with a PipeWire input (the desktop portal's stream of a display),
//   pipewiresrc fd=… path=<node> ! videoscale ! the display's size ! videocrop to the area ! videoconvert ! I420 ! appsink
//   pulsesrc device=@DEFAULT_MONITOR@ ! audioconvert ! audioresample ! 48 kHz float stereo ! appsink
// The grab thread keeps a count of pictures: picture n is due at start + n
// periods of the pipeline clock and is stamped with that time. One that comes
// late is grabbed at once in its slot; slots a grab came too late for are
// reported to the sink as missed. A PipeWire stream's pictures are stamped
// as they leave its source, on the pipeline's clock (the system's monotonic
// one, not the stream's), and nothing after the source makes it renegotiate.
// The sound source is replaced by the GStreamer description in
// ORLUNE_TEST_SYSTEM_AUDIO when that is set (read once per process), so tests
// can use `audiotestsrc is-live=true`. When the sound cannot start (no sound
// server), the pictures are recorded alone.
class GstScreenStreamSource final : public ScreenStreamSource {
public:
    GstScreenStreamSource();

    std::expected<std::unique_ptr<ScreenStream>, ScreenRecorderError> start(const ScreenStreamRequest& request,
                                                                ScreenStreamSink& sink) override;

    // The description that stands in for the system sound.
    static QString systemAudioDescription();

    // The description of the picture branch, up to its sink.
    static QString videoDescription(const ScreenStreamRequest& request);
    // Its source part for a request with a PipeWire input.
    static QString pipeWireDescription(const ScreenStreamRequest& request);
};
