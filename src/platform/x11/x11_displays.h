#pragma once

#include "platform/screen/display_map.h"

#include <vector>

class X11Connection;

// The monitors of an X server, read through RandR 1.5. A monitor's number is
// its name atom. Without RandR 1.5 monitors the whole root window is one
// monitor, number 0.
namespace X11Displays {
std::vector<MonitorInfo> monitors(const X11Connection& connection);
}
