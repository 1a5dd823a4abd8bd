#include "updates/update_check.h"

#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "core/when_ready.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"
#include "updates/release_feed.h"

#include <QLoggingCategory>
#include <QSysInfo>

namespace {

Q_LOGGING_CATEGORY(lcUpdates, "com.renholt.tamsel.updates")

constexpr std::chrono::seconds kLatestLimit{10};
constexpr std::chrono::seconds kListLimit{60};
constexpr double kUpToDateSeconds = 4.0;
constexpr std::chrono::seconds kFirstWatch{90};
constexpr std::chrono::seconds kWatchInterval{3600};
// The watch reaches the network only when the last check of any kind
// started more than this long ago.
constexpr double kCheckSpacingSeconds = 3300.0;

constexpr auto kNoticeKind = "update-available";

double secondsSinceEpoch(const QDateTime& time) { return double(time.toMSecsSinceEpoch()) / 1000.0; }

// The notes of the releases installed since `previous`, up to and including
// the running one; a single release's notes as they are, several each under a
// heading of its version.
std::optional<QString> installedSince(const QList<ReleaseFeed::Notes>& releases,
                                      const std::optional<QString>& previous, const QString& running) {
    QList<ReleaseFeed::Notes> selected;
    for (const ReleaseFeed::Notes& release : releases) {
        const bool sincePrevious = ReleaseVersion::isNewer(release.version, previous) || release.version == running;
        if (sincePrevious && !ReleaseVersion::isNewer(release.version, running)) selected.append(release);
    }
    if (selected.isEmpty()) return std::nullopt;
    if (selected.size() == 1) return selected.front().body;
    QStringList sections;
    for (const ReleaseFeed::Notes& release : selected)
        sections.append(QStringLiteral("## ") + release.version + QStringLiteral("\n\n") + release.body);
    return sections.join(QStringLiteral("\n\n"));
}

}  // namespace

UpdateCheck::UpdateCheck(AppPreferences& preferences, DesktopNotifications& notifications, Hooks hooks,
                         QObject* parent)
    : QObject(parent), preferences_(preferences), notifications_(notifications), hooks_(std::move(hooks)),
      installer_(hooks_.installer) {
    if (!hooks_.clock) hooks_.clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (!hooks_.mainWindowShown) hooks_.mainWindowShown = [] { return false; };
    if (!hooks_.runningVersion) hooks_.runningVersion = [] { return currentVersion(); };
    connect(&installer_, &UpdateInstaller::progressed, this, &UpdateCheck::setInstall);
    connect(&installer_, &UpdateInstaller::kept, this, &UpdateCheck::setDownloadStore);
    upToDateTimer_.setSingleShot(true);
    connect(&upToDateTimer_, &QTimer::timeout, this, [this] { setUpToDate(false); });
    watchTimer_.setSingleShot(true);
    connect(&watchTimer_, &QTimer::timeout, this,
            [this] { whenFinished(watchCycle(), this, [this](const QFuture<void>&) { scheduleWatch(kWatchInterval); }); });
}

QString UpdateCheck::currentVersion() {
    const QString version = QStringLiteral(ORLUNE_VERSION);
    return version.isEmpty() ? QStringLiteral("0") : version;
}

QString UpdateCheck::runningVersion() const { return hooks_.runningVersion(); }

// ---- Published ----

void UpdateCheck::setAvailable(std::optional<Release> release) {
    // A failure belongs to the release it was for: the offer of another one
    // (a package published since, say) starts afresh.
    if (release != available_ && install_.kind() == InstallState::Kind::failed) setInstall(InstallState::idle());
    setField(this, available_, std::move(release), &UpdateCheck::availableChanged);
}

void UpdateCheck::setIsChecking(bool value) { setField(this, isChecking_, value, &UpdateCheck::isCheckingChanged); }

void UpdateCheck::setUpToDate(bool value) { setField(this, upToDate_, value, &UpdateCheck::upToDateChanged); }

void UpdateCheck::setLastError(std::optional<QString> message) {
    setField(this, lastError_, std::move(message), &UpdateCheck::lastErrorChanged);
}

void UpdateCheck::setInstall(InstallState state) {
    setField(this, install_, std::move(state), &UpdateCheck::installChanged);
}

void UpdateCheck::setInstalledNotes(std::optional<QString> notes) {
    setField(this, installedNotes_, std::move(notes), &UpdateCheck::installedNotesChanged);
}

void UpdateCheck::setWasExplicitCheck(bool value) {
    setField(this, wasExplicitCheck_, value, &UpdateCheck::wasExplicitCheckChanged);
}

void UpdateCheck::skip(const QString& version) {
    preferences_.setSkippedVersion(version);
    setAvailable(std::nullopt);
}

// ---- The check ----

QFuture<void> UpdateCheck::performCheck(CheckReason reason) {
    assertMainThread();
    if (isChecking_) {
        // Whoever asks while a scheduled check runs is answered by that check.
        if (reason == CheckReason::askedFor) runningReason_ = reason;
        return checkDone_->future();
    }
    checkDone_ = std::make_shared<QPromise<void>>();
    checkDone_->start();
    const QFuture<void> done = checkDone_->future();
    runningReason_ = reason;

    setIsChecking(true);
    // The schedule's check is nobody's question: its outcome is not shown as an answer.
    if (reason == CheckReason::scheduled) setWasExplicitCheck(false);
    setLastError(std::nullopt);
    setUpToDate(false);
    preferences_.setLastUpdateCheck(secondsSinceEpoch(hooks_.clock()));

    const auto base = ReleaseFeed::base(preferences_.releaseFeed());
    if (!base) {
        finishCheck(std::unexpected(base.error()));
        return done;
    }
    whenFinished(feed_.get(ReleaseFeed::latestUrl(*base), kLatestLimit), this,
                 [this](const QFuture<std::expected<QByteArray, UpdateError>>& request) {
                     // A request that ended without an answer is a failure like any
                     // other: the check ends, and is told, whatever happened below.
                     using Answer = std::expected<QByteArray, UpdateError>;
                     const Answer answer = request.resultCount() > 0
                                               ? request.result()
                                               : Answer(std::unexpected(UpdateError::transport(QString())));
                     if (!answer) {
                         finishCheck(std::unexpected(answer.error()));
                         return;
                     }
                     finishCheck(ReleaseFeed::latestRelease(*answer, QSysInfo::buildCpuArchitecture()));
                 });
    return done;
}

void UpdateCheck::finishCheck(const std::expected<UpdateRelease, UpdateError>& outcome) {
    const CheckReason reason = runningReason_;
    if (!outcome) {
        const UpdateError& error = outcome.error();
        using Kind = UpdateError::Kind;
        if (error.kind() == Kind::transport || error.kind() == Kind::noNetwork || error.kind() == Kind::tooLarge ||
            error.kind() == Kind::notJson || error.kind() == Kind::invalidFeed)
            qCCritical(lcUpdates).noquote() << "Update check failed:" << error.errorDescription();
        setLastError(error.errorDescription());
    } else {
        const UpdateRelease& release = *outcome;
        const QString skipped = preferences_.skippedVersion();
        if (!skipped.isEmpty() && isNewer(release.version, skipped)) preferences_.setSkippedVersion(QString());
        if (isNewer(release.version, runningVersion()) && release.version != preferences_.skippedVersion()) {
            setAvailable(release);
            qCInfo(lcUpdates).noquote() << "Update available:" << release.version;
            if (reason == CheckReason::askedFor) Q_EMIT releaseFoundOnRequest(release);
        } else {
            setAvailable(std::nullopt);
            if (reason == CheckReason::askedFor) {
                setUpToDate(true);
                // Each answer is shown its whole time, however soon it follows the last.
                upToDateTimer_.start(TimeScale::milliseconds(kUpToDateSeconds));
            }
        }
    }
    setIsChecking(false);
    const auto done = std::move(checkDone_);
    done->finish();
}

QFuture<void> UpdateCheck::checkNow() {
    assertMainThread();
    preferences_.setSkippedVersion(QString());
    // What the last check left on show goes before this one is marked as
    // asked for, so that the answer to this one is news to whoever shows it,
    // whatever came before. A running check has cleared both already.
    setUpToDate(false);
    setLastError(std::nullopt);
    setWasExplicitCheck(true);
    return performCheck(CheckReason::askedFor);
}

// ---- The watch ----

void UpdateCheck::watchForReleases() {
    assertMainThread();
    if (watching_) return;
    watching_ = true;
    scheduleWatch(kFirstWatch);
}

void UpdateCheck::scheduleWatch(std::chrono::seconds after) { watchTimer_.start(after); }

QFuture<void> UpdateCheck::watchCycle() {
    assertMainThread();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> done = promise->future();

    const std::optional<QString> noted = available_ ? std::optional(available_->version) : std::nullopt;
    const auto announceIfNew = [this, noted, promise](const QFuture<void>&) {
        if (available_ && noted != available_->version && !hooks_.mainWindowShown()) announce(*available_);
        promise->finish();
    };

    // A last check in the future means the clock was set back: it counts as long ago.
    const double sinceLast = secondsSinceEpoch(hooks_.clock()) - preferences_.lastUpdateCheck();
    const bool due = sinceLast > kCheckSpacingSeconds || sinceLast < 0;
    if (preferences_.checkForUpdates() && due) {
        whenFinished(performCheck(CheckReason::scheduled), this, announceIfNew);
    } else {
        announceIfNew(QFuture<void>());
    }
    return done;
}

void UpdateCheck::announce(const UpdateRelease& release) {
    notifications_.notifyReplacing(QString::fromLatin1(kNoticeKind),
                                   tr("Orlune %1 is available").arg(release.version),
                                   tr("Open Orlune to install it."));
}

// ---- Notes of the installed releases ----

QFuture<std::expected<void, UpdateError>> UpdateCheck::loadNotesForCurrentVersion() {
    assertMainThread();
    using Outcome = std::expected<void, UpdateError>;
    if (installedNotes_) return QtFuture::makeReadyFuture(Outcome());
    const auto base = ReleaseFeed::base(preferences_.releaseFeed());
    if (!base) return QtFuture::makeReadyFuture(Outcome(std::unexpected(base.error())));

    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    const QFuture<Outcome> done = promise->future();
    whenReady(feed_.get(ReleaseFeed::listUrl(*base), kListLimit), this,
              [this, promise](const std::expected<QByteArray, UpdateError>& answer) {
                  const auto releases = answer ? ReleaseFeed::releaseNotes(*answer)
                                               : std::unexpected(answer.error());
                  if (!releases) {
                      promise->addResult(Outcome(std::unexpected(releases.error())));
                      promise->finish();
                      return;
                  }
                  const std::optional<QString> previous = preferences_.lastSeenVersion();
                  const QString running = runningVersion();
                  preferences_.setLastSeenVersion(running);
                  if (!installedNotes_) {
                      if (auto notes = installedSince(*releases, previous, running)) setInstalledNotes(std::move(notes));
                  }
                  promise->addResult(Outcome());
                  promise->finish();
              });
    return done;
}

// ---- Installing ----

void UpdateCheck::downloadAndInstall() {
    assertMainThread();
    if (installer_.isRunning() || install_.kind() == InstallState::Kind::ready) {
        qCInfo(lcUpdates) << "An update is already being installed.";
        return;
    }
    if (!available_) {
        setInstall(InstallState::failed(UpdateError::noPackage().errorDescription()));
        return;
    }
    installer_.start(*available_);
}

void UpdateCheck::cancelInstall() {
    assertMainThread();
    if (install_.kind() == InstallState::Kind::ready) return;  // the armed swap stays
    if (installer_.isRunning()) {
        installer_.cancel();
        return;
    }
    setInstall(InstallState::idle());
}

void UpdateCheck::relaunch() {
    assertMainThread();
    if (relaunching_) return;
    // Quitting with no helper left would end the application with nothing coming back.
    if (const auto armed = installer_.confirmArmed(); !armed) {
        setInstall(InstallState::failed(armed.error().errorDescription()));
        return;
    }
    relaunching_ = true;
    // The application ends in order (recordings are published first); the
    // armed swap waits for the process to be gone, however long that takes.
    if (hooks_.quit) hooks_.quit();
}

void UpdateCheck::setDownloadStore(const QString& path) {
    setField(this, downloadStore_, std::optional(path), &UpdateCheck::downloadStoreChanged);
}
