#pragma once

#include "updates/feed_client.h"
#include "updates/release_version.h"
#include "updates/update_error.h"
#include "updates/update_install_state.h"
#include "updates/update_installer.h"
#include "updates/update_release.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QTimer>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class AppPreferences;
class DesktopNotifications;

// What UpdateCheck asks of its surroundings. Outside the class so that its
// members can have defaults (aggregate initialisation may leave them out).
struct UpdateCheckHooks {
    // The wall clock.
    std::function<QDateTime()> clock;
    // Whether a main window is visible and not minimised: a release found
    // then is offered in the window instead of by a notice.
    std::function<bool()> mainWindowShown;
    // The running version; currentVersion() unless a test says otherwise.
    std::function<QString()> runningVersion;
    // Ends the application in order (recordings published first); the
    // relaunch after an armed update calls it.
    std::function<void()> quit{};
    // Where the installer finds its key, the install, the lock, the swap
    // program and its download folder; the installed program's own by default.
    UpdateInstaller::Options installer{};
};

// The release checker and installer. One instance, made at start-up, on the
// main thread. It asks the release feed for the latest release, keeps what
// it learns in the update settings of AppPreferences (whether to check, the
// skipped, offered and last seen versions, when it last checked, the feed),
// watches for releases while the process runs and tells the desktop about a
// new one while no window is shown.
class UpdateCheck : public QObject {
    Q_OBJECT

public:
    using Release = UpdateRelease;
    using InstallState = UpdateInstallState;

    using Hooks = UpdateCheckHooks;

    UpdateCheck(AppPreferences& preferences, DesktopNotifications& notifications, Hooks hooks = {},
                QObject* parent = nullptr);

    // The version this build was made as, "0" when unknown.
    static QString currentVersion();
    // The version the checker compares with: the hook's, else currentVersion().
    QString runningVersion() const;

    static bool isNewer(const QString& a, const QString& b) { return ReleaseVersion::isNewer(a, b); }
    static bool isNewer(const QString& a, const std::optional<QString>& b) { return ReleaseVersion::isNewer(a, b); }

    // ---- Published ----
    // The newer release the last successful check found.
    const std::optional<Release>& available() const { return available_; }
    void setAvailable(std::optional<Release> release);
    bool isChecking() const { return isChecking_; }
    // True for 4 seconds after a check asked for found nothing newer (from
    // the latest such check).
    bool upToDate() const { return upToDate_; }
    void setUpToDate(bool value);
    // What went wrong in the last check.
    const std::optional<QString>& lastError() const { return lastError_; }
    void setLastError(std::optional<QString> message);
    const InstallState& install() const { return install_; }
    void setInstall(InstallState state);
    // The notes of the releases installed since the version seen last.
    const std::optional<QString>& installedNotes() const { return installedNotes_; }
    void setInstalledNotes(std::optional<QString> notes);
    // True from checkNow() until the window has shown its result, or a
    // scheduled check starts.
    bool wasExplicitCheck() const { return wasExplicitCheck_; }
    void setWasExplicitCheck(bool value);

    // Puts a release aside: it is offered no more, nor found by a scheduled
    // check, until a newer one is published or a check is asked for.
    void skip(const QString& version);

    // ---- Work ----
    // Whether a person asked for the check or the schedule made it.
    enum class CheckReason { scheduled, askedFor };

    // One look at the latest release; finishes on the main thread. A check
    // asked for while one runs starts no second request: the running one
    // answers as a check asked for.
    QFuture<void> performCheck(CheckReason reason);
    // The check the user asked for: clears the skipped version and what the
    // last check left on show (up to date, its error), marks the check as
    // asked for, then checks. Every such check ends with an answer: a release
    // found on request, up to date, or an error.
    QFuture<void> checkNow();
    // Watches for releases for the life of the process: a cycle 90 seconds
    // after the first call, then an hour after each cycle ends. Later calls
    // do nothing.
    void watchForReleases();
    bool isWatching() const { return watching_; }
    // One cycle of the watch: a check when checks are on and the last one
    // started more than 55 minutes ago (or in the future: the clock was set
    // back), then a notice when that made a release available while no
    // window is shown.
    QFuture<void> watchCycle();
    // Fills `installedNotes` with the notes of the releases installed since
    // the version seen last; nothing when they are filled already. The
    // version is marked seen only once the release list was read, so notes
    // missed while offline come on a later launch.
    QFuture<std::expected<void, UpdateError>> loadNotesForCurrentVersion();

    // ---- Installing the available release ----
    // Downloads, verifies and stages the available release; `install`
    // follows the run. A call while a run goes on or one is ready does
    // nothing.
    void downloadAndInstall();
    // Stops the run: partial files go and `install` returns to idle. An
    // update already armed stays armed.
    void cancelInstall();
    // Quits through the quit hook so that the armed update swaps in and the
    // new version starts; later calls do nothing.
    void relaunch();
    // The verified download kept for the user, when there is one.
    const std::optional<QString>& downloadStore() const { return downloadStore_; }

Q_SIGNALS:
    void availableChanged(const std::optional<UpdateRelease>& release);
    void isCheckingChanged(bool checking);
    void upToDateChanged(bool upToDate);
    void lastErrorChanged(const std::optional<QString>& message);
    void installChanged(const UpdateInstallState& state);
    void installedNotesChanged(const std::optional<QString>& notes);
    void wasExplicitCheckChanged(bool explicitCheck);
    void downloadStoreChanged(const std::optional<QString>& path);
    // A check the user asked for found this newer release, also when it was
    // already the available one: asking is answered every time, while
    // `availableChanged` tells only of a change.
    void releaseFoundOnRequest(const UpdateRelease& release);

private:
    void setIsChecking(bool value);
    void finishCheck(const std::expected<UpdateRelease, UpdateError>& outcome);
    void announce(const UpdateRelease& release);
    void setDownloadStore(const QString& path);
    void scheduleWatch(std::chrono::seconds after);

    AppPreferences& preferences_;
    DesktopNotifications& notifications_;
    Hooks hooks_;
    FeedClient feed_;
    QTimer watchTimer_;
    QTimer upToDateTimer_;

    std::optional<Release> available_;
    bool isChecking_ = false;
    bool upToDate_ = false;
    std::optional<QString> lastError_;
    InstallState install_ = InstallState::idle();
    std::optional<QString> installedNotes_;
    bool wasExplicitCheck_ = false;
    bool watching_ = false;
    std::shared_ptr<QPromise<void>> checkDone_;
    CheckReason runningReason_ = CheckReason::scheduled;
    std::optional<QString> downloadStore_;
    UpdateInstaller installer_;
    bool relaunching_ = false;
};
