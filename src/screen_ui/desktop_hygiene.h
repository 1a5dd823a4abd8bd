#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class ProcessRunner;
class ScreenRecorder;

// Clears the desktop around screen recordings: hides the desktop icons and
// turns Do Not Disturb on, remembers what it changed, and later undoes exactly
// that. One instance lives as long as the application; what it remembers is
// also kept in a file, so that a later launch puts back what a crash left.
//
// The desktop decides how (from XDG_CURRENT_DESKTOP): the icons through
// xfconf (Xfce), or the background schema of gsettings (MATE, Cinnamon); Do
// Not Disturb through gsettings (GNOME), xfconf (Xfce), or else the user's
// two executables "Orlune Do Not Disturb On" and "Off" in
// $XDG_CONFIG_HOME/Tamsel. Elsewhere a half does nothing. The settings apply
// live, so no desktop program is restarted. Nothing is reported: a tool that
// is missing or fails leaves the desktop as it was. Main thread.
class DesktopHygiene : public QObject {
    Q_OBJECT

public:
    // The ways of hiding the icons and of silencing notifications.
    enum class IconBackend { none, xfce, mate, cinnamon };
    enum class QuietBackend { none, gnome, xfce, userScripts };

    // What is remembered of one half: the backend that changed it and the
    // setting's value from before.
    struct Remembered {
        QString backend;
        QString value;
        friend bool operator==(const Remembered&, const Remembered&) = default;
    };

    // Reads what an earlier instance remembered from `stateFile`; undoes
    // nothing by itself. `currentDesktop` is XDG_CURRENT_DESKTOP's value.
    DesktopHygiene(ProcessRunner& runner, QString stateFile, const QByteArray& currentDesktop,
                   QObject* parent = nullptr);

    // $XDG_STATE_HOME/Tamsel/desktop-tidying.json.
    static QString defaultStateFile();
    static IconBackend iconBackendFor(const QByteArray& currentDesktop);
    static QuietBackend quietBackendFor(const QByteArray& currentDesktop);

    // A Boolean as the settings tools print it: empty gives the default,
    // exactly "1" or "true" gives true, any other text false.
    static bool readBool(const QByteArray& output, bool defaultValue);

    // Hides the icons unless this object already remembers having done so.
    void hideDesktopIcons();
    // Turns Do Not Disturb on unless this object already remembers having done so.
    void silenceNotifications();
    // Puts the remembered icon setting back and forgets it; Do Not Disturb is
    // left alone.
    void restoreDesktopIcons();
    // Puts the remembered Do Not Disturb setting back and forgets it.
    void restoreNotifications();
    // Both restores.
    void restoreAll();

    const std::optional<Remembered>& rememberedIcons() const { return icons_; }
    const std::optional<Remembered>& rememberedQuiet() const { return quiet_; }

    // Restores everything after every end of the recorder's recordings
    // (stops, failed stops, self-stops) and when the application quits.
    void restoreAround(const ScreenRecorder& recorder);

private:
    QString userScript(const QString& name) const;
    void setIcons(const QString& backend, const QString& value);
    void setQuiet(const QString& backend, const QString& value, bool silence);
    void load();
    void save() const;

    ProcessRunner& runner_;
    QString stateFile_;
    IconBackend iconBackend_;
    QuietBackend quietBackend_;
    std::optional<Remembered> icons_;
    std::optional<Remembered> quiet_;
};
