/*
 * Makes the capture service for the backend chooseScreenBackend() picks. Two dead ends, an X11
 * service that fails to open and a choice of none, lead to the same substitute service, which
 * carries the reason as text. The caller therefore gets an object in those cases too and learns of
 * the trouble from its first request.
 */
#include "platform/session/screen_capture_loader.h"

#include "platform/portal/portal_screen_capture.h"
#include "platform/session/screen_backend_choice.h"
#include "platform/x11/x11_screen_capture.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcScreenBackend, "com.renholt.tamsel.screen.backend")

class UnavailableScreenCapture final : public ScreenCaptureService {
public:
    explicit UnavailableScreenCapture(QString why) : why_(std::move(why)) {}

    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override { return failure(); }
    std::expected<QImage, ScreenCaptureError> grab(uint32_t, std::optional<QRect>) override { return failure(); }
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t) override { return failure(); }

private:
    // Returning std::unexpected rather than a full result lets one helper serve all three
    // requests, since it converts to an expected of either value type.
    std::unexpected<ScreenCaptureError> failure() const {
        return std::unexpected(ScreenCaptureError::unavailable(why_));
    }
    QString why_;
};

}  // namespace

std::unique_ptr<ScreenCaptureService> loadScreenCapture(const SessionFacts& facts) {
    const ScreenBackend backend = chooseScreenBackend(facts);
    qCInfo(lcScreenBackend).noquote() << "screen capture through" << rawValue(backend);
    switch (backend) {
    case ScreenBackend::x11: {
        auto service = X11ScreenCapture::open();
        // A failed open does not fall back to the portal; its detail becomes the text of every
        // later error.
        if (!service) return std::make_unique<UnavailableScreenCapture>(service.error().detail());
        return std::move(*service);
    }
    case ScreenBackend::portal: return std::make_unique<PortalScreenCapture>();
    case ScreenBackend::none: break;
    }
    return std::make_unique<UnavailableScreenCapture>(QStringLiteral("the desktop is not an X11 session"));
}
