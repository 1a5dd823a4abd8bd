/*
 * Pairs monitors with toolkit screens once, in the constructor, and answers every later lookup
 * from that list. Each display carries the scale and the frame in points that toPoints() uses to
 * convert desktop pixels. Lookups take the first match in the monitors' given order. The QScreen
 * pointers are borrowed, so a map must not be used after one of its screens is gone.
 */
#include "platform/screen/display_map.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// For example, 2560 pixels at scale 1.5 may be given as 1707 points, which multiply back to 2561.
bool sameRect(const QRect& a, const QRect& b) {
    // One pixel of slack for sizes that a fractional scale rounded.
    return a.topLeft() == b.topLeft() && std::abs(a.width() - b.width()) <= 1 &&
           std::abs(a.height() - b.height()) <= 1;
}

}  // namespace

QRect DisplayMap::nativeGeometry(const QScreen* screen) {
    const QRect geometry = screen->geometry();
    const qreal scale = screen->devicePixelRatio();
    // A screen at (1920, 0) of 1280x720 points at scale 1.5 covers 1920x1080 pixels, still from
    // (1920, 0).
    return {geometry.topLeft(), QSize(qRound(geometry.width() * scale), qRound(geometry.height() * scale))};
}

DisplayMap::DisplayMap(std::vector<MonitorInfo> monitors, const QList<QScreen*>& screens) {
    displays_.reserve(monitors.size());
    for (auto& monitor : monitors) displays_.push_back({std::move(monitor), nullptr, 1, {}});
    QList<QScreen*> unmatched;
    // All names are tried before any rectangle, so a match by position cannot take a monitor that
    // a later screen would claim by name.
    for (QScreen* screen : screens) {
        auto named = std::find_if(displays_.begin(), displays_.end(), [screen](const Display& display) {
            return !display.screen && !display.monitor.name.isEmpty() && display.monitor.name == screen->name();
        });
        if (named != displays_.end()) {
            named->screen = screen;
        } else {
            unmatched.append(screen);
        }
    }
    for (QScreen* screen : unmatched) {
        const QRect native = nativeGeometry(screen);
        auto placed = std::find_if(displays_.begin(), displays_.end(), [&native](const Display& display) {
            // A monitor that already has a screen is passed over, so none is claimed twice.
            return !display.screen && sameRect(display.monitor.pixels, native);
        });
        if (placed != displays_.end()) placed->screen = screen;
    }
    for (Display& display : displays_) {
        if (display.screen) {
            display.scale = display.screen->devicePixelRatio();
            display.points = display.screen->geometry();
        } else {
            // With no screen the scale stays 1, so pixels and points are the same here.
            display.points = display.monitor.pixels;
        }
    }
}

const DisplayMap::Display* DisplayMap::display(uint32_t number) const {
    for (const Display& display : displays_) {
        if (display.monitor.number == number) return &display;
    }
    return nullptr;
}

QScreen* DisplayMap::screen(uint32_t number) const {
    const Display* found = display(number);
    return found ? found->screen : nullptr;
}

uint32_t DisplayMap::displayID(const QScreen* screen) const {
    if (screen) {
        for (const Display& display : displays_) {
            if (display.screen == screen) return display.monitor.number;
        }
    }
    return mainDisplayID();
}

// Falls back from the main screen's monitor to the one marked primary, then to the first listed,
// and gives 0 when there are none.
uint32_t DisplayMap::mainDisplayID() const {
    if (const QScreen* main = mainScreen()) {
        for (const Display& display : displays_) {
            if (display.screen == main) return display.monitor.number;
        }
    }
    for (const Display& display : displays_) {
        if (display.monitor.primary) return display.monitor.number;
    }
    return displays_.empty() ? 0 : displays_.front().monitor.number;
}

QScreen* DisplayMap::mainScreen() {
    if (const QWindow* active = QGuiApplication::focusWindow()) {
        if (QScreen* screen = active->screen()) return screen;
    }
    return QGuiApplication::primaryScreen();
}

QRectF DisplayMap::toPoints(const QRect& pixels) const {
    const QPoint centre = pixels.center();
    for (const Display& display : displays_) {
        if (!display.monitor.pixels.contains(centre)) continue;
        // With that same screen, pixels (2220, 150) of 300x150 lie (300, 150) into the display,
        // giving points (2120, 100) of 200x100.
        const QPointF offset = QPointF(pixels.topLeft() - display.monitor.pixels.topLeft()) / display.scale;
        return {display.points.topLeft() + offset, QSizeF(pixels.size()) / display.scale};
    }
    return QRectF(pixels);
}
