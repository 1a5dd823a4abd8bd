#include "platform/screen/screen_capture_service.h"

#include "platform/portal/portal_screen_capture.h"
#include "platform/session/screen_backend_choice.h"
#include "platform/x11/x11_screen_capture.h"

#include <QGuiApplication>
#include <QLoggingCategory>

QString ScreenCaptureError::errorDescription() const {
    switch (kind_) {
    case Kind::unavailable:
        return detail_.isEmpty() ? QStringLiteral("The screen cannot be captured here.")
                                 : QStringLiteral("The screen cannot be captured here: %1").arg(detail_);
    case Kind::noDisplay: return QStringLiteral("That display is no longer connected.");
    case Kind::noWindow: return QStringLiteral("That window is no longer on screen.");
    case Kind::emptyRegion: return QStringLiteral("The region lies outside its display.");
    case Kind::cancelled: return QStringLiteral("The screenshot was cancelled.");
    case Kind::windowsNeedX11: return QStringLiteral("Window screenshots need an X11 session.");
    case Kind::grabFailed: break;
    }
    return detail_.isEmpty() ? QStringLiteral("The screen could not be captured.")
                             : QStringLiteral("The screen could not be captured: %1").arg(detail_);
}

namespace {

Q_LOGGING_CATEGORY(lcScreenBackend, "com.renholt.tamsel.screen.backend")

class UnavailableScreenCapture final : public ScreenCaptureService {
public:
    explicit UnavailableScreenCapture(QString why) : why_(std::move(why)) {}

    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override { return failure(); }
    std::expected<QImage, ScreenCaptureError> grab(uint32_t, std::optional<QRect>) override { return failure(); }
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t) override { return failure(); }

private:
    std::unexpected<ScreenCaptureError> failure() const {
        return std::unexpected(ScreenCaptureError::unavailable(why_));
    }
    QString why_;
};

}  // namespace

std::unique_ptr<ScreenCaptureService> ScreenCaptureService::system() {
    const ScreenSessionFacts facts = ScreenSessionFacts::current();
    const ScreenBackend backend = chooseScreenBackend(facts);
    qCInfo(lcScreenBackend).noquote() << "screen capture through" << rawValue(backend);
    switch (backend) {
    case ScreenBackend::x11: {
        auto service = X11ScreenCapture::open();
        if (!service) return std::make_unique<UnavailableScreenCapture>(service.error().detail());
        return std::move(*service);
    }
    case ScreenBackend::portal: return std::make_unique<PortalScreenCapture>();
    case ScreenBackend::none: break;
    }
    return std::make_unique<UnavailableScreenCapture>(QStringLiteral("the desktop is not an X11 session"));
}
