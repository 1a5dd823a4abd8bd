#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>
#include <optional>

class ProcessRunner;
class ScreenRecorder;
class SerialWorkQueue;
enum class ProcessError;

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
// live, so no desktop program is restarted.
//
// Every command runs to its end, one after another in the order asked, on the
// thread "orlune.desktop.tidying": a restore asked for right after a hide
// runs after it and puts back what the hide read. A setting that cannot be
// read is not changed and nothing is remembered of it; a remembered setting
// is forgotten only once its restore succeeded, so a failed restore is tried
// again by the next one (at the latest at the next launch). Nothing is
// reported to the user; the log says why a command failed. Destroying the
// object waits for the commands already asked for. Main thread.
class DesktopHygiene : public QObject {
    Q_OBJECT

public:
    // The ways of hiding the icons and of silencing notifications.
    enum class IconBackend { none, xfce, mate, cinnamon };
    enum class QuietBackend { none, gnome, xfce, userScripts };

    // What is remembered of one half: the backend that changed it and the
    // setting's value from before (for xfconf, empty when it was not set).
    struct Remembered {
        QString backend;
        QString value;
        friend bool operator==(const Remembered&, const Remembered&) = default;
    };

    // Reads what an earlier instance remembered from `stateFile`; undoes
    // nothing by itself. `currentDesktop` is XDG_CURRENT_DESKTOP's value.
    DesktopHygiene(ProcessRunner& runner, QString stateFile, const QByteArray& currentDesktop,
                   QObject* parent = nullptr);
    ~DesktopHygiene() override;

    // $XDG_STATE_HOME/Tamsel/desktop-tidying.json.
    static QString defaultStateFile();
    static IconBackend iconBackendFor(const QByteArray& currentDesktop);
    static QuietBackend quietBackendFor(const QByteArray& currentDesktop);

    // A Boolean as the settings tools print it: empty gives the default,
    // exactly "1" or "true" gives true, any other text false.
    static bool readBool(const QByteArray& output, bool defaultValue);
    // The value of `property` in what `xfconf-query -l -v -p <property>`
    // printed; none when the property is not set.
    static std::optional<QString> listedXfconfValue(const QByteArray& output, const QString& property);

    // Whether this desktop gives us a way to hide its icons: a backend, and
    // its settings tool installed.
    bool canHideIcons() const { return canHideIcons_; }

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

    // Whether a hide (or silence) has been asked for and not undone since,
    // even while its commands are still queued.
    bool keepsIconsHidden() const { return keepsIconsHidden_; }
    bool keepsQuiet() const { return keepsQuiet_; }
    // What is remembered as of the last command that finished.
    const std::optional<Remembered>& rememberedIcons() const { return icons_; }
    const std::optional<Remembered>& rememberedQuiet() const { return quiet_; }
    // Commands are queued or running.
    bool isBusy() const { return queued_ > 0; }

    // Restores everything after every end of the recorder's recordings
    // (stops, failed stops, self-stops) and when the application quits.
    void restoreAround(const ScreenRecorder& recorder);

Q_SIGNALS:
    void rememberedIconsChanged(const std::optional<DesktopHygiene::Remembered>& icons);
    void rememberedQuietChanged(const std::optional<DesktopHygiene::Remembered>& quiet);

private:
    // What the tidying thread knows; touched only there once the thread runs.
    struct State {
        std::optional<Remembered> icons;
        std::optional<Remembered> quiet;
    };

    // Runs `work` on the tidying thread after everything asked before it,
    // then shows the main thread what is remembered.
    void enqueue(void (DesktopHygiene::*work)());
    void hideWork();
    void silenceWork();
    void restoreIconsWork();
    void restoreQuietWork();
    void publish(const State& state);

    // The tool found on PATH run with the arguments; not started when it is missing.
    std::expected<QByteArray, ProcessError> runTool(const QString& tool, const QStringList& arguments);
    // The setting as it is now, in the form remembered.
    std::expected<QString, ProcessError> readIcons();
    std::expected<QString, ProcessError> readQuiet();
    QString userScript(const QString& name) const;
    std::expected<void, ProcessError> setIcons(const QString& backend, const QString& value);
    std::expected<void, ProcessError> setQuiet(const QString& backend, const QString& value, bool silence);
    State load() const;
    void save() const;

    ProcessRunner& runner_;
    const QString stateFile_;
    const IconBackend iconBackend_;
    const QuietBackend quietBackend_;
    const bool canHideIcons_;
    // Main thread.
    std::optional<Remembered> icons_;
    std::optional<Remembered> quiet_;
    bool keepsIconsHidden_ = false;
    bool keepsQuiet_ = false;
    int queued_ = 0;
    // The tidying thread.
    State state_;
    std::unique_ptr<SerialWorkQueue> queue_;
};
