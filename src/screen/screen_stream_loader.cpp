/*
 * Both functions ask the same backend question of the session facts, so the source handed out and
 * the answer about blind recordings cannot disagree.
 */
#include "screen/screen_stream_loader.h"

#include "media/gstreamer/gst_screen_stream_source.h"
#include "platform/session/screen_backend_choice.h"
#include "screen/portal_screen_stream_source.h"

namespace {

bool throughPortal(const SessionFacts& facts) { return chooseScreenBackend(facts) == ScreenBackend::portal; }

}  // namespace

std::unique_ptr<ScreenStreamSource> loadScreenStreamSource(const SessionFacts& facts) {
    if (throughPortal(facts)) return std::make_unique<PortalScreenStreamSource>();
    return std::make_unique<GstScreenStreamSource>();
}

// False in an X11 session even without the portal, since grabs reach the real screen there.
bool recordingSeesNothing(const SessionFacts& facts) { return facts.waylandSession && !throughPortal(facts); }
