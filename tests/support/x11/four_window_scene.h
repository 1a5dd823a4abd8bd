#pragma once

#include "platform/screen/screen_capture_service.h"
#include "support/x11/x11_scene.h"

#include <cstdint>
#include <vector>

// Only the windows of `ours` among those listed: other clients may share the server.
std::vector<ShareableWindow> onlyThese(const std::vector<ShareableWindow>& listed, const std::vector<uint32_t>& ours);

// Four windows, each mapped over the one before, each a case a window list
// must handle: Alpha (titled, named by its class, 300 × 200), Beta (narrower
// than a window worth taking), Gamma (no title) and Delta (override-redirect,
// which no list shows).
class FourWindowScene {
public:
    FourWindowScene();

    // The scene's windows among those listed, in the listed order.
    std::vector<ShareableWindow> ours(const std::vector<ShareableWindow>& listed) const;

private:
    X11Scene scene_;

public:
    const uint32_t alpha;
    const uint32_t beta;
    const uint32_t gamma;
    const uint32_t delta;
};
