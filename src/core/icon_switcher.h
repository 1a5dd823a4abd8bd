#pragma once

#include "core/icon_error.h"
#include "core/preference_choices.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <expected>
#include <optional>

class AppPreferences;

// The application icon the user chose among a few recolourings of our own
// icon, one picture per variant in the resources' "Icons" folder. Only the
// running application's window and taskbar icon change; the launcher's
// icon comes from the installed desktop entry and stays as it is.
//
// A switcher reads the stored choice once, when it is made; afterwards its
// current() changes only through its own select(). Several may exist at once
// (the settings screen's and the introduction's); they share the stored
// choice but do not follow each other. Main thread only.
class IconSwitcher : public QObject {
    Q_OBJECT

public:
    // The variants in the order the pickers show them; the first is the
    // default and is never applied at launch (the installed icon stays).
    static constexpr auto variants() { return kAllAppIcons; }
    static constexpr AppIcon defaultVariant() { return kAllAppIcons.front(); }
    // The name for people ("Space Blue").
    static QString label(AppIcon icon);

    // The installed "Icons" folder.
    static QString installedIconsFolder();
    // The picture file of a variant in the folder; empty when it has none.
    static QString iconFile(AppIcon icon, const QString& iconsFolder);
    // The picture of a variant, or a null image when it is missing or does
    // not read. Reads the file: callers with many do it on a worker.
    static QImage iconImage(AppIcon icon, const QString& iconsFolder);

    // Puts back the stored choice at start-up: only a variant other than the
    // default, and only when its picture reads. Otherwise nothing changes.
    static void applySavedAtLaunch(const AppPreferences& preferences,
                                   const QString& iconsFolder = installedIconsFolder());

    explicit IconSwitcher(AppPreferences& preferences, QString iconsFolder = installedIconsFolder(),
                          QObject* parent = nullptr);

    // The stored choice as it was read; none when the stored name is no
    // variant (the installed icon shows then, and no picker lights one).
    std::optional<AppIcon> current() const { return current_; }
    // The sentence of the last failure; empty after a success.
    QString message() const { return message_; }
    QString iconsFolder() const { return iconsFolder_; }

    // Makes a variant the application icon and stores it. On failure the
    // message tells why and the icon, current() and the stored choice stay.
    void select(AppIcon icon);

    // Sets the variant's picture as the application's icon.
    std::expected<void, IconError> apply(AppIcon icon) const;

Q_SIGNALS:
    void currentChanged(std::optional<AppIcon> current);
    void messageChanged(const QString& message);

private:
    void setMessage(const QString& message);

    AppPreferences& preferences_;
    QString iconsFolder_;
    std::optional<AppIcon> current_;
    QString message_;
};
