/*
 * Takes screenshots by asking the portal for a picture file and waiting for the answer. The
 * constructor starts a version query whose shared future, served_, steers the rest: the status
 * methods peek at it without waiting, while grab() and grabWindow() wait for it through answers().
 * A display grab then runs ask(), pictureOf() and cut(); a window grab returns the picture uncut.
 * The monitor list and the remembered picker failure have a mutex each, and neither is held during
 * a portal request.
 */
#include "platform/portal/portal_screen_capture.h"

#include "platform/portal/blocking_portal.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kScreenshotInterface = "org.freedesktop.portal.Screenshot";
// The first version of the Screenshot portal with its interactive mode.
constexpr uint kInteractiveVersion = 2;

// A display's number is its place in the toolkit's list, counted from 1, so the same number may
// mean another screen once the list is read again.
std::vector<MonitorInfo> toolkitMonitors() {
    std::vector<MonitorInfo> monitors;
    uint32_t number = 1;
    for (const QScreen* screen : QGuiApplication::screens()) {
        monitors.push_back({number++, screen->name(), DisplayMap::nativeGeometry(screen),
                            screen == QGuiApplication::primaryScreen()});
    }
    return monitors;
}

ScreenCaptureError fromPortal(const PortalError& error) {
    switch (error.kind()) {
    case PortalError::Kind::missing: return ScreenCaptureError::unavailable(error.errorDescription());
    case PortalError::Kind::cancelled: return ScreenCaptureError::cancelled();
    default: return ScreenCaptureError::grabFailed(error.errorDescription());
    }
}

ScreenCaptureError missing() {
    return ScreenCaptureError::unavailable(QStringLiteral("no screen-capture portal answers"));
}

// Rounds the edges rather than the width, so neighbouring rectangles still meet without gap or
// overlap. At scale 1.5 the one-pixel columns 0, 1 and 2 become columns 0 to 1, 2, and 3 to 4.
QRect scaled(const QRect& rect, double sx, double sy) {
    const int left = static_cast<int>(std::lround(rect.x() * sx));
    const int top = static_cast<int>(std::lround(rect.y() * sy));
    const int right = static_cast<int>(std::lround((rect.x() + rect.width()) * sx));
    const int bottom = static_cast<int>(std::lround((rect.y() + rect.height()) * sy));
    // A QRect made from two points includes both corners, hence the minus one.
    return {QPoint(left, top), QPoint(right - 1, bottom - 1)};
}

}  // namespace

// served_ is initialised through portal_, so portal_ must stay declared before it.
PortalScreenCapture::PortalScreenCapture(QDBusConnection bus)
    : portal_(std::make_unique<BlockingPortal>(std::move(bus))),
      served_(portal_->version(QString::fromLatin1(kScreenshotInterface), kPresenceLimit)),
      monitors_(toolkitMonitors()) {}

PortalScreenCapture::~PortalScreenCapture() = default;

void PortalScreenCapture::abandonWaits() { portal_->abandon(); }

// Waits at most four seconds. Running out of time counts as no, but the future stays, so a late
// answer can still make a later call succeed.
bool PortalScreenCapture::answers() const {
    // The question itself is limited to kPresenceLimit; the margin covers
    // its trip through the portal's thread.
    return served_.wait_for(kPresenceLimit + std::chrono::seconds(1)) == std::future_status::ready && served_.get() > 0;
}

std::vector<MonitorInfo> PortalScreenCapture::monitors() const {
    const std::lock_guard lock(monitorsMutex_);
    return monitors_;
}

std::expected<ShareableContent, ScreenCaptureError> PortalScreenCapture::shareableContent() {
    {
        // The lock ends with this block because listShareable() takes the same mutex through
        // monitors(); holding it across the call would deadlock.
        const std::lock_guard lock(monitorsMutex_);
        monitors_ = toolkitMonitors();
    }
    return listShareable();
}

std::expected<ShareableContent, ScreenCaptureError> PortalScreenCapture::listShareable() {
    // Never waits: a portal still being asked is taken to answer.
    if (served_.wait_for(std::chrono::seconds(0)) == std::future_status::ready && served_.get() == 0)
        return std::unexpected(missing());
    ShareableContent content;
    content.monitors = monitors();
    return content;
}

std::expected<QImage, ScreenCaptureError> PortalScreenCapture::grab(uint32_t displayID, std::optional<QRect> pixels) {
    // One copy serves both the check and the cut, so a list read again during the wait cannot
    // change which display the number means. An unknown display is turned away before the portal
    // is asked.
    const auto monitors = this->monitors();
    if (std::none_of(monitors.begin(), monitors.end(),
                     [displayID](const MonitorInfo& monitor) { return monitor.number == displayID; })) {
        return std::unexpected(ScreenCaptureError::noDisplay());
    }
    if (!answers()) return std::unexpected(missing());
    const auto answer = ask(false);
    if (!answer) return std::unexpected(fromPortal(answer.error()));
    auto desktop = pictureOf(*answer);
    if (!desktop) return std::unexpected(desktop.error());
    return cut(*desktop, monitors, displayID, pixels);
}

bool PortalScreenCapture::picksWindowsItself() const {
    {
        const std::lock_guard lock(pickerMutex_);
        if (pickerFailure_) return false;
    }
    // Readiness is tested first because get() would block on a pending answer. Version 1 gives
    // false, version 2 true.
    return served_.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
           served_.get() >= kInteractiveVersion;
}

std::optional<ScreenCaptureError> PortalScreenCapture::windowShotsUnavailable() const {
    {
        // A remembered failure outranks the version: a portal may offer the interactive mode and
        // still have no working picker.
        const std::lock_guard lock(pickerMutex_);
        if (pickerFailure_) return pickerFailure_;
    }
    if (served_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
    if (served_.get() == 0) return missing();
    if (served_.get() < kInteractiveVersion) return ScreenCaptureError::windowsNeedX11();
    return std::nullopt;
}

// The number is ignored, since the choice is made in the desktop's dialog. The same conditions as
// in windowShotsUnavailable() are checked here, but this method waits for the version.
std::expected<QImage, ScreenCaptureError> PortalScreenCapture::grabWindow(uint32_t) {
    if (!answers()) return std::unexpected(missing());
    if (served_.get() < kInteractiveVersion) return std::unexpected(ScreenCaptureError::windowsNeedX11());
    {
        const std::lock_guard lock(pickerMutex_);
        // Asked again, a desktop without a window picker fails again: it is not asked.
        if (pickerFailure_) return std::unexpected(*pickerFailure_);
    }
    // The user picks the window in the desktop's dialog: its picture is the shot.
    const auto answer = ask(true);
    // Only this kind is remembered, and it rules out window shots for the life of the object. A
    // cancelled dialog or a timeout says nothing about the picker, so the next attempt asks again.
    if (!answer && answer.error().kind() == PortalError::Kind::failed) {
        // The desktop could not show a window picker: window shots are not to be had here.
        const ScreenCaptureError failure = ScreenCaptureError::noWindowPicker(answer.error().detail());
        const std::lock_guard lock(pickerMutex_);
        pickerFailure_ = failure;
        return std::unexpected(failure);
    }
    if (!answer) return std::unexpected(fromPortal(answer.error()));
    return pictureOf(*answer);
}

PortalRequest::Result PortalScreenCapture::ask(bool interactive) {
    const QVariantMap options{{QStringLiteral("modal"), interactive}, {QStringLiteral("interactive"), interactive}};
    return portal_->request(QString::fromLatin1(kScreenshotInterface), QStringLiteral("Screenshot"), {QString()},
                            options, kAnswerLimit);
}

std::expected<QImage, ScreenCaptureError> PortalScreenCapture::pictureOf(const QVariantMap& answer) {
    const QUrl uri(answer.value(QStringLiteral("uri")).toString());
    // An answer without "uri" gives an empty URL, which is not a local file and ends here too.
    if (!uri.isLocalFile()) {
        return std::unexpected(ScreenCaptureError::grabFailed(QStringLiteral("the portal gave no picture file")));
    }
    const QString path = uri.toLocalFile();
    QImageReader reader(path);
    QImage picture = reader.read();
    // The portal's copy is ours to dispose of: the shot is saved our own way.
    QFile::remove(path);
    // By now the file is removed even if it could not be decoded; the reader still holds the error
    // text.
    if (picture.isNull()) return std::unexpected(ScreenCaptureError::grabFailed(reader.errorString()));
    return picture;
}

std::expected<QImage, ScreenCaptureError> PortalScreenCapture::cut(const QImage& desktop,
                                                                   const std::vector<MonitorInfo>& monitors,
                                                                   uint32_t displayID, std::optional<QRect> pixels) {
    const auto display = std::find_if(monitors.begin(), monitors.end(),
                                      [displayID](const MonitorInfo& monitor) { return monitor.number == displayID; });
    if (display == monitors.end()) return std::unexpected(ScreenCaptureError::noDisplay());
    // The picture is taken to span the union of the monitors. Two of 1920x1080 side by side make
    // 3840x1080; with a picture of 1920x540 both scales are 0.5, and the right monitor is cut at x
    // 960, 960 wide.
    QRect bounds;
    for (const MonitorInfo& monitor : monitors) bounds |= monitor.pixels;
    if (bounds.isEmpty() || desktop.isNull()) return std::unexpected(ScreenCaptureError::grabFailed({}));

    const QRect whole = display->pixels;
    // The region is relative to its display and is clipped to it. On a display starting at x 1920,
    // a region at x -10, 50 wide, keeps the 40 columns from 1920 on.
    const QRect wanted = (pixels ? pixels->translated(whole.topLeft()) : whole).intersected(whole);
    if (wanted.isEmpty()) return std::unexpected(ScreenCaptureError::emptyRegion());
    const double sx = double(desktop.width()) / bounds.width();
    const double sy = double(desktop.height()) / bounds.height();
    // Subtracting the union's corner makes coordinates start at 0, as the picture's do, even with
    // a monitor left of the primary at negative x.
    const QRect inPicture = scaled(wanted.translated(-bounds.topLeft()), sx, sy).intersected(desktop.rect());
    // Rounding can leave nothing: at a quarter scale, the single pixel at x 0 has both edges at 0.
    if (inPicture.isEmpty()) return std::unexpected(ScreenCaptureError::emptyRegion());
    return desktop.copy(inPicture);
}
