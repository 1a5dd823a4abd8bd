#pragma once

#include "platform/screen/screen_capture_service.h"
#include "platform/session/session_facts.h"

#include <memory>

// The service chooseScreenBackend() picks from `facts`: X11, the desktop
// portal, or one that reports every request as unavailable.
std::unique_ptr<ScreenCaptureService> loadScreenCapture(const SessionFacts& facts = SessionFacts::current());
