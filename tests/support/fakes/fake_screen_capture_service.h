#pragma once

#include "platform/screen/screen_capture_service.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <functional>
#include <mutex>
#include <vector>

// A screen that serves synthetic pictures: its monitors are the toolkit's
// screens (numbered from 1, in screen order), each filled with its own
// colour, and the windows are whatever the test lists. Every request is
// remembered; `failing` makes every request fail. Grabs may come on any
// thread (set the plain fields before asking for one).
class FakeScreenCaptureService final : public ScreenCaptureService {
public:
    struct Grab {
        uint32_t displayID;
        std::optional<QRect> pixels;
    };

    FakeScreenCaptureService() {
        uint32_t number = 1;
        for (const QScreen* screen : QGuiApplication::screens()) {
            monitors.push_back({number++, screen->name(), DisplayMap::nativeGeometry(screen),
                                screen == QGuiApplication::primaryScreen()});
        }
    }

    static QColor colourOf(uint32_t displayID) { return QColor::fromHsv(static_cast<int>(displayID * 70 % 360), 200, 220); }

    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override {
        ++contentRequests;
        if (failing) return std::unexpected(ScreenCaptureError::unavailable(QStringLiteral("fake")));
        return ShareableContent{monitors, windows, focusedWindowID};
    }

    std::expected<QImage, ScreenCaptureError> grab(uint32_t displayID, std::optional<QRect> pixels) override {
        if (onGrab) onGrab();
        {
            const std::lock_guard lock(grabsMutex_);
            grabs_.push_back({displayID, pixels});
        }
        if (failing) return std::unexpected(ScreenCaptureError::grabFailed(QStringLiteral("fake")));
        for (const MonitorInfo& monitor : monitors) {
            if (monitor.number != displayID) continue;
            const QRect whole(QPoint(0, 0), monitor.pixels.size());
            const QRect part = pixels ? pixels->intersected(whole) : whole;
            if (part.isEmpty()) return std::unexpected(ScreenCaptureError::emptyRegion());
            QImage picture(part.size(), QImage::Format_ARGB32);
            picture.fill(colourOf(displayID));
            return picture;
        }
        return std::unexpected(ScreenCaptureError::noDisplay());
    }

    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t windowID) override {
        if (onGrab) onGrab();
        {
            const std::lock_guard lock(grabsMutex_);
            windowGrabs_.push_back(windowID);
        }
        if (failing) return std::unexpected(ScreenCaptureError::grabFailed(QStringLiteral("fake")));
        if (windowsPicked) {
            QImage picked(kPickedWindow, QImage::Format_ARGB32);
            picked.fill(Qt::darkCyan);
            return picked;
        }
        for (const ShareableWindow& window : windows) {
            if (window.windowID != windowID) continue;
            QImage picture(window.pixels.size(), QImage::Format_ARGB32);
            picture.fill(Qt::darkCyan);
            return picture;
        }
        return std::unexpected(ScreenCaptureError::noWindow());
    }

    bool listsWindows() const override { return windowsListed; }
    bool picksWindowsItself() const override { return windowsPicked; }
    // The size of a window the user picks on the desktop.
    static constexpr QSize kPickedWindow{200, 100};

    std::vector<Grab> grabs() const {
        const std::lock_guard lock(grabsMutex_);
        return grabs_;
    }
    std::vector<uint32_t> windowGrabs() const {
        const std::lock_guard lock(grabsMutex_);
        return windowGrabs_;
    }
    void forgetGrabs() {
        const std::lock_guard lock(grabsMutex_);
        grabs_.clear();
        windowGrabs_.clear();
    }

    std::vector<MonitorInfo> monitors;
    std::vector<ShareableWindow> windows;
    bool windowsListed = true;  // false: a session that keeps its windows from us (Wayland)
    bool windowsPicked = false;  // the desktop lets the user pick the window (Wayland's portal)
    std::optional<uint32_t> focusedWindowID;  // the listed window with the focus, if any
    bool failing = false;
    int contentRequests = 0;
    // Called at every grab, on the thread that grabs; set it before grabbing.
    std::function<void()> onGrab;

private:
    mutable std::mutex grabsMutex_;
    std::vector<Grab> grabs_;
    std::vector<uint32_t> windowGrabs_;
};
