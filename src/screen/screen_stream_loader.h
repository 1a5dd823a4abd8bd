#pragma once

#include "media/gstreamer/screen_stream_source.h"
#include "platform/session/session_facts.h"

#include <memory>

// What records the screen, on the same rule as the capture service
// (chooseScreenBackend): the desktop portal's PipeWire stream where the screen
// is reached through the portal, else X11 grabs through GStreamer.
std::unique_ptr<ScreenStreamSource> loadScreenStreamSource(const SessionFacts& facts);

// Whether X11 grabs would be all a recording has in a Wayland session, where
// they see only other X clients, not the screen.
bool recordingSeesNothing(const SessionFacts& facts);
