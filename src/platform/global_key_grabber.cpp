/*
 * Chooses the key grabber that suits the session and words the reasons for a refusal. system()
 * hands out the X11 grabber only when Qt runs on its xcb platform outside a Wayland session;
 * otherwise the caller gets an object with the same interface that refuses. The choice reads Qt's
 * platform name, so the QGuiApplication must exist first.
 */
#include "platform/global_key_grabber.h"

#include "platform/x11_global_keys.h"

#include <QGuiApplication>

QString keyGrabErrorDescription(KeyGrabError error) {
    switch (error) {
    case KeyGrabError::noConnection: return QStringLiteral("There is no X display to take keys from.");
    case KeyGrabError::needsX11: return QStringLiteral("A Wayland session lets no client take keys from the desktop.");
    case KeyGrabError::taken: return QStringLiteral("Another client holds that key combination.");
    case KeyGrabError::noSuchKey: return QStringLiteral("The keyboard has no key at that position.");
    }
    // Reached only by a value outside the enumeration; without a default case, the compiler can
    // warn about an enumerator that lacks a sentence.
    return {};
}

namespace {

// Where no client may take keys from the whole desktop: every request is
// refused with the same reason, so the settings can say why.
class RefusingKeyGrabber final : public GlobalKeyGrabber {
public:
    explicit RefusingKeyGrabber(KeyGrabError why) : why_(why) {}

    std::expected<void, KeyGrabError> open(Pressed) override { return std::unexpected(why_); }
    std::expected<void, KeyGrabError> grab(int, uint32_t, uint32_t) override { return std::unexpected(why_); }
    void close() override {}
    std::optional<KeyGrabError> sessionRefusal() const override { return why_; }

private:
    KeyGrabError why_;
};

bool waylandSession() {
    return qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
           QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

std::unique_ptr<GlobalKeyGrabber> GlobalKeyGrabber::system() {
    // Tested before the platform name, because a Qt program running through XWayland also reports
    // "xcb".
    if (waylandSession()) return std::make_unique<RefusingKeyGrabber>(KeyGrabError::needsX11);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::make_unique<RefusingKeyGrabber>(KeyGrabError::noConnection);
    return std::make_unique<X11GlobalKeys>();
}
