#include "screen_ui/region_picker.h"

#include "platform/screen/display_map.h"
#include "platform/screen/screen_capture_service.h"
#include "platform/x11/x11_window_hints.h"
#include "screen_ui/region_overlay.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>

RegionPicker::RegionPicker(ScreenCaptureService& capture, AppPreferences& preferences, bool canHideIcons,
                           WindowSession session, QObject* parent)
    : QObject(parent), capture_(capture), preferences_(preferences), canHideIcons_(canHideIcons), session_(session) {}

RegionPicker::~RegionPicker() {
    // Closed without a completion: nobody is left to finish the pick.
    completion_ = nullptr;
    for (auto& overlay : overlays_) overlay->hide();
    // The owner may destroy the capture service right after the picker: the
    // worker must be done with it (a grab takes a few milliseconds a display).
    if (stillsTaken_.valid()) stillsTaken_.wait();
}

std::vector<RegionOverlay*> RegionPicker::overlays() const {
    std::vector<RegionOverlay*> result;
    for (const auto& overlay : overlays_) result.push_back(overlay.get());
    return result;
}

void RegionPicker::pick(bool frozen, const Confirmation& confirm, Completion completion) {
    // One pick at a time, also while a frozen pick's stills are being taken.
    if (isBusy()) return;
    confirmation_ = confirm;
    completion_ = std::move(completion);

    // A live overlay without a compositor cannot show the screen through
    // itself: it paints a still too, but the selection stays live.
    const bool needsStills = frozen || !X11WindowHints::compositorActive();
    if (!needsStills) {
        present({}, false);
        return;
    }
    std::vector<uint32_t> displays;
    if (const auto content = capture_.shareableContent()) {
        const DisplayMap map(content->monitors, QGuiApplication::screens());
        for (QScreen* screen : QGuiApplication::screens()) displays.push_back(map.displayID(screen));
    }
    grabbing_ = true;
    ScreenCaptureService* capture = &capture_;
    auto taken = std::make_shared<std::promise<void>>();
    stillsTaken_ = taken->get_future().share();
    QThreadPool::globalInstance()->start([capture, displays, frozen, taken, self = QPointer<RegionPicker>(this)] {
        std::map<uint32_t, QImage> stills;
        for (const uint32_t display : displays) {
            if (auto still = capture->grab(display, std::nullopt)) stills.emplace(display, std::move(*still));
        }
        taken->set_value();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, stills = std::move(stills), frozen]() mutable {
                if (!self) return;
                self->grabbing_ = false;
                self->present(std::move(stills), frozen);
            },
            Qt::QueuedConnection);
    });
}

void RegionPicker::present(std::map<uint32_t, QImage> stills, bool frozen) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        completion_ = nullptr;
        return;
    }
    std::vector<MonitorInfo> monitors;
    if (const auto content = capture_.shareableContent()) monitors = content->monitors;
    const DisplayMap map(monitors, screens);
    for (QScreen* screen : screens) {
        const uint32_t displayID = map.displayID(screen);
        std::optional<QImage> still;
        if (const auto found = stills.find(displayID); found != stills.end()) still = found->second;
        const std::optional<QImage> selectionStill = frozen ? still : std::nullopt;
        auto overlay = std::make_unique<RegionOverlay>(screen, confirmation_, still, preferences_, canHideIcons_, session_);
        connect(overlay.get(), &RegionOverlay::pickEnded, this,
                [this, displayID, selectionStill](const std::optional<QRectF>& rect) {
                    if (!rect) {
                        finish(std::nullopt);
                        return;
                    }
                    finish(Selection{*rect, displayID, selectionStill});
                });
        overlays_.push_back(std::move(overlay));
    }
    const QPoint pointer = QCursor::pos();
    RegionOverlay* underPointer = overlays_.front().get();
    // A Wayland client cannot place its own windows: the compositor would
    // lay an overlay out beside the others, so each one asks to fill its
    // screen instead.
    const bool placesItsWindows = !session_.isWayland();
    for (const auto& overlay : overlays_) {
        if (placesItsWindows) {
            overlay->show();
        } else {
            overlay->showFullScreen();
        }
        if (overlay->geometry().contains(pointer)) underPointer = overlay.get();
    }
    // An override-redirect window gets no focus: the overlay under the
    // pointer takes the keyboard so that Escape arrives.
    underPointer->raise();
    underPointer->grabKeyboard();
}

void RegionPicker::finish(std::optional<Selection> selection) {
    // Hidden first, then released once the event that ended the pick is done.
    std::vector<std::unique_ptr<RegionOverlay>> closing = std::move(overlays_);
    overlays_.clear();
    for (auto& overlay : closing) {
        overlay->releaseKeyboard();
        overlay->hide();
        overlay.release()->deleteLater();
    }
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(std::move(selection));
}
