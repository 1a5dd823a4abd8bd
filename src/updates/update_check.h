#pragma once

#include "updates/update_install_state.h"
#include "updates/update_release.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

// The release checker and installer. One instance, made at start-up.
// The settings "checkForUpdates", "skippedVersion" and "offeredVersion" live
// in the application's settings file.
class UpdateCheck : public QObject {
    Q_OBJECT

public:
    using Release = UpdateRelease;
    using InstallState = UpdateInstallState;

    explicit UpdateCheck(QObject* parent = nullptr);

    // The running application's version.
    static QString currentVersion();

    // ---- Published ----
    const std::optional<Release>& available() const { return available_; }
    void setAvailable(std::optional<Release> release);
    bool upToDate() const { return upToDate_; }
    void setUpToDate(bool value);
    const std::optional<QString>& lastError() const { return lastError_; }
    void setLastError(std::optional<QString> message);
    const InstallState& install() const { return install_; }
    void setInstall(InstallState state);
    const std::optional<QString>& installedNotes() const { return installedNotes_; }
    void setInstalledNotes(std::optional<QString> notes);

    // True while the last check was asked for by the user.
    bool wasExplicitCheck() const { return wasExplicitCheck_; }
    void setWasExplicitCheck(bool value);

    // ---- Settings ----
    bool enabled() const;  // "checkForUpdates", default on
    void setEnabled(bool value);
    QString skippedVersion() const;  // "skippedVersion"
    void setSkippedVersion(const QString& version);
    QString offeredVersion() const;  // "offeredVersion", default ""
    void setOfferedVersion(const QString& version);

    // ---- Work ----
    // Whether a person asked for the check or the schedule made it.
    enum class CheckReason { scheduled, askedFor };

    // One look at the release feed; finishes on the main thread.
    QFuture<void> performCheck(CheckReason reason);
    // The check the user asked for: clears the skipped version, marks the
    // check as asked for, then checks.
    QFuture<void> checkNow();
    // Checks 90 seconds after start and then hourly, for the life of the
    // process. Only the first call starts the watcher; later ones do nothing.
    void watchForReleases();
    bool isWatching() const { return watching_; }
    // Fills `installedNotes` with the notes of the releases installed since
    // the version seen last; nothing when they are filled already.
    QFuture<void> loadNotesForCurrentVersion();

Q_SIGNALS:
    void availableChanged();
    void upToDateChanged();
    void lastErrorChanged();
    void installChanged();
    void installedNotesChanged();
    void wasExplicitCheckChanged();

private:
    QVariant setting(const char* key) const;
    void setSetting(const char* key, const QVariant& value);

    std::optional<Release> available_;
    bool upToDate_ = false;
    std::optional<QString> lastError_;
    InstallState install_ = InstallState::idle();
    std::optional<QString> installedNotes_;
    bool wasExplicitCheck_ = false;
    bool watching_ = false;
};
