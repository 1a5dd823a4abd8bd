#pragma once

#include "platform/desktop/color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <optional>

class QPalette;

// The desktop's light or dark preference: the settings portal's
// "org.freedesktop.appearance" "color-scheme" value, asked once without
// blocking and followed as it changes; when the portal is absent or states no
// preference, the lightness of the application palette decides.
class DesktopColorScheme : public QObject {
    Q_OBJECT

public:
    // Follows the portal on `bus`; a bus that is not connected leaves the
    // decision to the palette.
    explicit DesktopColorScheme(const QDBusConnection& bus, QObject* parent = nullptr);

    // The portal's preference, once known; nothing before the answer came,
    // without a portal, or when the desktop prefers neither.
    std::optional<ColorScheme> portalPreference() const { return portalPreference_; }

    // The portal's preference, else the palette's.
    ColorScheme effective() const;

    // Portal values: 1 prefers dark, 2 prefers light, 0 (or anything else) neither.
    static std::optional<ColorScheme> fromPortalValue(uint value);
    // Dark when the window colour is darker than middle grey.
    static ColorScheme fromPalette(const QPalette& palette);

Q_SIGNALS:
    void changed();

public Q_SLOTS:
    // The portal's SettingChanged signal; the bus delivers only to public slots.
    void onSettingChanged(const QDBusMessage& message);

private:
    void adopt(const QVariant& portalValue);

    std::optional<ColorScheme> portalPreference_;
};
