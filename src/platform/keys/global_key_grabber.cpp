#include "platform/keys/global_key_grabber.h"

#include "platform/session/key_backend_choice.h"
#include "platform/portal/portal_key_grabber.h"
#include "platform/x11/x11_global_keys.h"

#include <QLoggingCategory>

QString keyGrabErrorDescription(KeyGrabError error) {
    switch (error) {
    case KeyGrabError::noConnection: return QStringLiteral("There is no X display to take keys from.");
    case KeyGrabError::needsX11: return QStringLiteral("This Wayland session offers no shortcuts portal, and lets no client take keys from the desktop.");
    case KeyGrabError::taken: return QStringLiteral("Another client holds that key combination.");
    case KeyGrabError::noSuchKey: return QStringLiteral("The keyboard has no key at that position.");
    case KeyGrabError::declined: return QStringLiteral("The shortcuts were turned down in the desktop's dialog.");
    case KeyGrabError::refused: return QStringLiteral("The desktop would not bind the shortcuts.");
    case KeyGrabError::ended: return QStringLiteral("The desktop ended the shortcuts.");
    }
    return {};
}

namespace {

Q_LOGGING_CATEGORY(lcKeyBackend, "com.renholt.tamsel.hotkeys.backend")

// Where no client may take keys from the whole desktop: every request is
// refused with the same reason, so the settings can say why.
class RefusingKeyGrabber final : public GlobalKeyGrabber {
public:
    explicit RefusingKeyGrabber(KeyGrabError why) : why_(why) {}

    std::expected<void, KeyGrabError> open(Pressed) override { return std::unexpected(why_); }
    std::expected<void, KeyGrabError> grab(const KeyCombination&) override { return std::unexpected(why_); }
    void close() override {}
    std::optional<KeyGrabError> sessionRefusal() const override { return why_; }

private:
    KeyGrabError why_;
};

}  // namespace

std::unique_ptr<GlobalKeyGrabber> GlobalKeyGrabber::system(const QDBusConnection& bus) {
    return system(KeySessionFacts::current(bus, kPortalLimit), bus);
}

std::unique_ptr<GlobalKeyGrabber> GlobalKeyGrabber::system(const KeySessionFacts& facts, const QDBusConnection& bus) {
    const auto backend = chooseKeyBackend(facts);
    if (!backend) {
        qCInfo(lcKeyBackend).noquote() << "no system-wide keys:" << keyGrabErrorDescription(backend.error());
        return std::make_unique<RefusingKeyGrabber>(backend.error());
    }
    switch (*backend) {
    case KeyBackend::portal:
        qCInfo(lcKeyBackend) << "system-wide keys through the desktop's shortcuts portal";
        return std::make_unique<PortalKeyGrabber>(bus);
    case KeyBackend::x11: break;
    }
    return std::make_unique<X11GlobalKeys>();
}
