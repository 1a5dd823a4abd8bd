#pragma once

#include "platform/session/screen_capture_loader.h"
#include "screen/screen_recorder.h"
#include "screen/screen_stream_loader.h"

#include <memory>

// A recorder over this session's own screen, made as the application makes
// it: the capture service and the stream source the loaders choose from the
// session's facts.
struct SystemScreenRecorder {
    std::unique_ptr<ScreenCaptureService> capture = loadScreenCapture();
    ScreenRecorder recorder{*capture, loadScreenStreamSource(SessionFacts::current())};
};
