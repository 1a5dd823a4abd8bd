#pragma once

#include "settings/icon_error.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <expected>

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
    static QStringList variants();
    static QString defaultVariant() { return QStringLiteral("midnight"); }
    // The name for people: hyphens as spaces, each word capitalised
    // ("space-blue" → "Space Blue").
    static QString label(const QString& name);

    // The installed "Icons" folder.
    static QString installedIconsFolder();
    // The picture file of an icon name; empty for a name that is not a plain
    // file name or has no picture.
    static QString iconFile(const QString& name, const QString& iconsFolder);
    // The picture of a variant, or a null image when it is missing or does
    // not read. Reads the file: callers with many do it on a worker.
    static QImage iconImage(const QString& name, const QString& iconsFolder);

    // Puts back the stored choice at start-up: only one of the variants other
    // than the default, and only when its picture reads. Otherwise nothing
    // changes.
    static void applySavedAtLaunch(const AppPreferences& preferences,
                                   const QString& iconsFolder = installedIconsFolder());

    explicit IconSwitcher(AppPreferences& preferences, QString iconsFolder = installedIconsFolder(),
                          QObject* parent = nullptr);

    // The stored choice as it was read, or the default; a stored name that
    // is no variant is kept as it is and marks no icon.
    QString current() const { return current_; }
    // The sentence of the last failure; empty after a success.
    QString message() const { return message_; }
    QString iconsFolder() const { return iconsFolder_; }

    // Makes a variant the application icon and stores it. On failure the
    // message tells why and the icon, current() and the stored choice stay.
    void select(const QString& name);

    // Sets the variant's picture as the application's icon.
    std::expected<void, IconError> apply(const QString& name) const;

Q_SIGNALS:
    void currentChanged(const QString& current);
    void messageChanged(const QString& message);

private:
    void setMessage(const QString& message);

    AppPreferences& preferences_;
    QString iconsFolder_;
    QString current_;
    QString message_;
};
