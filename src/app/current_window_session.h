#pragma once

#include "platform/session/session_facts.h"
#include "ui/sheets/window_session.h"

// Who places this run's windows, as the session the application started in
// says: the one fact the application hands every window that places itself.
inline WindowSession windowSession() {
    return windowSessionOf(SessionFacts::current().toolkit);
}
