#include "menubar/menu_bar_actions.h"

#include "core/profile_store.h"
#include "core/when_ready.h"

#include <QDateTime>
#include <QPointer>

#include <cstdio>

QString MenuBarActions::failureLine(const ScreenRecorderError& error) {
    return QStringLiteral("Orlune: menu bar recording failed — ") + error.errorDescription();
}

MenuBarActions::MenuBarActions(Ports ports, ProfileStore& profiles, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), profiles_(profiles) {}

void MenuBarActions::takePhoto(int timer) {
    auto shoot = [this, timer, self = QPointer<MenuBarActions>(this)] {
        if (!self) return;
        // A lasting change: the camera tab's self-timer shows it afterwards.
        ports_.setTimerSeconds(timer);
        if (timer >= 1) ports_.beginCountdown(timer);
        ports_.trigger();
    };
    if (ports_.cameraRunning()) {
        shoot();
    } else {
        // Whether the camera came up is the coordinator's to report.
        ports_.startCamera(shoot);
    }
}

void MenuBarActions::toggleRecording() {
    if (recordingBusy_) return;
    setRecordingBusy(true);
    if (ports_.isRecording()) {
        whenFinished(ports_.stopRecording(), this, [this](const QFuture<StopResult>& done) {
            setRecordingBusy(false);
            if (done.resultCount() == 0) return;
            const StopResult& result = done.result();
            if (!result) {
                recordingFailed(result.error());
                return;
            }
            ports_.save(result->movie);
            countVideo();
            ports_.refreshGallery();
            ports_.publish();
        });
        return;
    }
    ports_.recordDisplayUnderPointer();
    whenFinished(ports_.startRecording(), this, [this](const QFuture<StartResult>& done) {
        setRecordingBusy(false);
        if (done.resultCount() == 0) return;
        if (const StartResult& result = done.result(); !result) recordingFailed(result.error());
    });
}

void MenuBarActions::recordingFailed(const ScreenRecorderError& error) {
    // Often no window is open: a log line alone would let the user believe
    // the clip was saved.
    const QString line = failureLine(error);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
    ports_.notify(error.errorDescription());
}

void MenuBarActions::countVideo() {
    std::optional<Profile> profile = profiles_.current();
    if (!profile) return;
    profile->stats.videoCount += 1;
    profile->stats.lastCapture = QDateTime::currentDateTime();
    profiles_.update(*profile);
}

void MenuBarActions::setRecordingBusy(bool busy) {
    if (recordingBusy_ == busy) return;
    recordingBusy_ = busy;
    Q_EMIT recordingBusyChanged(busy);
}

void MenuBarActions::takeShot(Screenshot::Shape shape) {
    ports_.closePanel();
    ports_.takeShot(shape);
}

void MenuBarActions::selectMode(CaptureMode mode) { ports_.setMode(mode); }

void MenuBarActions::reveal(const QString& file) { ports_.reveal(file); }

void MenuBarActions::activate() { ports_.activate(); }

void MenuBarActions::openSettings() {
    ports_.activate();
    ports_.setLastTab(QStringLiteral("settings"));
    ports_.postOpenSettings();
}

void MenuBarActions::quit() { ports_.quit(); }
