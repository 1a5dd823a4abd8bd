/*
 * Builds the grabber for the backend that chooseKeyBackend() picks. A refusal does not become a
 * null pointer: it is wrapped in a grabber that answers open() and grab() with the stored error,
 * so callers deal with one interface either way.
 */
#include "platform/session/key_grabber_loader.h"

#include "platform/portal/portal_key_grabber.h"
#include "platform/x11/x11_global_keys.h"

#include <QLoggingCategory>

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
    // Gives the reason at once, without a grab having to be tried first.
    std::optional<KeyGrabError> sessionRefusal() const override { return why_; }

private:
    KeyGrabError why_;
};

}  // namespace

std::unique_ptr<GlobalKeyGrabber> loadKeyGrabber(const KeyChoiceFacts& facts, const QDBusConnection& bus) {
    const auto backend = chooseKeyBackend(facts);
    if (!backend) {
        qCInfo(lcKeyBackend).noquote() << "no system-wide keys:" << errorDescription(backend.error());
        return std::make_unique<RefusingKeyGrabber>(backend.error());
    }
    switch (*backend) {
    case KeyBackend::portal:
        qCInfo(lcKeyBackend) << "system-wide keys through the desktop's shortcuts portal";
        return std::make_unique<PortalKeyGrabber>(bus);
    case KeyBackend::x11: break;
    }
    // Only x11 gets here. With no default label in the switch, a compiler can still warn when a
    // new backend has no case.
    return std::make_unique<X11GlobalKeys>();
}
