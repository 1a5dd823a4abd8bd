/*
 * Puts four overlapping windows on the X server and picks them out of a window list by their ids.
 * The ids come from the scene, which is declared before them and so exists when they are
 * initialised.
 */
#include "support/x11/four_window_scene.h"

#include <QRect>

#include <algorithm>
#include <iterator>

std::vector<ShareableWindow> onlyThese(const std::vector<ShareableWindow>& listed, const std::vector<uint32_t>& ours) {
    std::vector<ShareableWindow> result;
    std::copy_if(listed.begin(), listed.end(), std::back_inserter(result), [&ours](const ShareableWindow& window) {
        return std::find(ours.begin(), ours.end(), window.windowID) != ours.end();
    });
    return result;
}

// The order of the members is the stacking order: each window is created and mapped after the one
// it partly covers.
FourWindowScene::FourWindowScene()
    : alpha(scene_.addWindow({QRect(100, 100, 300, 200), Qt::red, QStringLiteral("Alpha"), QStringLiteral("AlphaApp")})),
      beta(scene_.addWindow({QRect(150, 150, 119, 300), Qt::green, QStringLiteral("Beta"), QStringLiteral("BetaApp")})),
      gamma(scene_.addWindow({QRect(200, 200, 300, 300), Qt::blue, std::nullopt, QStringLiteral("GammaApp")})),
      delta(scene_.addWindow(
          {QRect(250, 250, 300, 300), Qt::yellow, QStringLiteral("Delta"), QStringLiteral("DeltaApp"), true})) {}

std::vector<ShareableWindow> FourWindowScene::ours(const std::vector<ShareableWindow>& listed) const {
    return onlyThese(listed, {alpha, beta, gamma, delta});
}
