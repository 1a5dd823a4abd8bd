/*
 * Keeps the desktop's light or dark preference up to date from two sources: one asynchronous read
 * at construction and the change signal after it. Both end in adopt(), which unwraps the value,
 * stores the preference and emits changed() only when it differs from the stored one. effective()
 * never waits for the bus; until a preference is known it answers from the application palette.
 */
#include "platform/desktop/desktop_color_scheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>

Q_LOGGING_CATEGORY(lcColorScheme, "com.renholt.tamsel.appearance")

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// Read() answers a variant that holds the value's variant; unwrap both.
QVariant unwrap(QVariant value) {
    // For example, a uint 1 inside two variants takes two rounds, and a plain value takes none, so
    // both the read's reply and the signal's argument can pass through here.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

}  // namespace

DesktopColorScheme::DesktopColorScheme(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    if (!bus.isConnected()) return;
    QDBusConnection connection(bus);
    // Subscribed before the read is sent, so a change made between the two is not missed.
    if (!connection.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                            SLOT(onSettingChanged(QDBusMessage))))
        qCWarning(lcColorScheme) << "Cannot follow the settings portal's changes";

    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("Read"));
    read << kAppearanceNamespace << kColorSchemeKey;
    // The watcher is a child of this object, so a reply that comes after its destruction calls
    // nothing.
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            // Without an answer the stored preference stays as it is, and the palette decides if
            // there is none.
            qCDebug(lcColorScheme) << "No colour scheme from the settings portal:" << reply.error().message();
            return;
        }
        adopt(reply.argumentAt(0));
    });
}

ColorScheme DesktopColorScheme::effective() const {
    if (portalPreference_) return *portalPreference_;
    return fromPalette(QGuiApplication::palette());
}

std::optional<ColorScheme> DesktopColorScheme::fromPortalValue(uint value) {
    switch (value) {
    case 1: return ColorScheme::dark;
    case 2: return ColorScheme::light;
    default: return std::nullopt;
    }
}

ColorScheme DesktopColorScheme::fromPalette(const QPalette& palette) {
    constexpr int kMiddleGrey = 128;
    // A window colour of lightness 127 counts as dark, 128 as light.
    return palette.color(QPalette::Window).lightness() < kMiddleGrey ? ColorScheme::dark : ColorScheme::light;
}

void DesktopColorScheme::onSettingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3) return;
    // The signal reports changes of other settings too; only this namespace and key matter here.
    if (arguments[0].toString() != kAppearanceNamespace || arguments[1].toString() != kColorSchemeKey) return;
    adopt(arguments[2]);
}

void DesktopColorScheme::adopt(const QVariant& portalValue) {
    const QVariant value = unwrap(portalValue);
    bool isNumber = false;
    const uint number = value.toUInt(&isNumber);
    // A value that is no number counts as no preference, just like 0, so going from one to the
    // other emits nothing.
    const std::optional<ColorScheme> preference = isNumber ? fromPortalValue(number) : std::nullopt;
    if (preference == portalPreference_) return;
    portalPreference_ = preference;
    Q_EMIT changed();
}
