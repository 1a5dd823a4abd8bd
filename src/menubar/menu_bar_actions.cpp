/*
 * Carries out the tray panel's actions by calling the ports in the right order and waiting for
 * their callbacks and futures. Photos go through shoot(), which starts the camera first if needed.
 * Recordings first point the recorder at a display, window or region, then go through
 * startRecording(); stopRecording() saves the movie and updates what depends on it. recordingBusy_
 * is shared by the recording actions and turns away new presses while a pick, start or stop is
 * pending.
 */
#include "menubar/menu_bar_actions.h"

#include "core/profile_store.h"
#include "core/time_scale.h"
#include "core/when_ready.h"
#include "platform/system/observable_field.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <cstdio>

QString MenuBarActions::failureLine(const ScreenRecorderError& error) {
    return QStringLiteral("Orlune: menu bar recording failed — ") + error.errorDescription();
}

MenuBarActions::MenuBarActions(Ports ports, ProfileStore& profiles, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), profiles_(profiles) {}

void MenuBarActions::takePhoto(int timer) { shoot(timer); }

void MenuBarActions::takePhotoWithSelfTimer() { shoot(std::nullopt); }

void MenuBarActions::shoot(std::optional<int> timer) {
    // Noted before the camera is started, because afterwards it could not be told whether this
    // photo is what switched it on.
    const bool startedHere = !ports_.cameraRunning();
    auto shoot = [this, timer, startedHere, self = QPointer<MenuBarActions>(this)] {
        if (!self) return;
        // The start calls back whatever its outcome, so the camera is checked again here before
        // the timer setting is touched or anything counts down.
        if (!ports_.cameraRunning()) {
            // Often no window is open: the camera's own message would go unseen.
            ports_.notify(QStringLiteral("The photo was not taken: %1")
                              .arg(ports_.cameraProblem ? ports_.cameraProblem() : QString()));
            return;
        }
        // No `timer` means the self-timer as it is set; an explicit 0 is a value of its own and
        // overrides it.
        const int seconds = timer ? *timer : (ports_.timerSeconds ? ports_.timerSeconds() : 0);
        // A lasting change: the camera tab's self-timer shows it afterwards.
        if (timer) ports_.setTimerSeconds(*timer);
        // Hooked up before the countdown and the trigger, so that a capture that ends within
        // trigger() still finds it in place.
        if (startedHere && ports_.whenCaptureSettles && ports_.stopCamera) {
            // The light goes off again unless the camera tab took the camera meanwhile.
            ports_.whenCaptureSettles([this, self] {
                if (self && !(ports_.cameraOnScreen && ports_.cameraOnScreen())) ports_.stopCamera();
            });
        }
        if (seconds >= 1) ports_.beginCountdown(seconds);
        ports_.trigger();
    };
    if (!startedHere) {
        shoot();
    } else {
        // The rest runs as a callback, perhaps after this object is gone; the QPointer in the
        // lambda catches that.
        ports_.startCamera(shoot);
    }
}

void MenuBarActions::toggleRecording() {
    if (recordingBusy_) return;
    if (ports_.isRecording()) {
        stopRecording();
        return;
    }
    ports_.recordDisplayUnderPointer();
    startRecording();
}

void MenuBarActions::recordWindow() {
    // Unlike the display and region actions, this one does not stop a running recording.
    if (recordingBusy_ || ports_.isRecording() || !ports_.recordWindow) return;
    ports_.recordWindow();
    startRecording();
}

void MenuBarActions::recordRegion() {
    if (recordingBusy_) return;
    if (ports_.isRecording()) {
        stopRecording();
        return;
    }
    if (!ports_.pickRegion) {
        ports_.notify(QStringLiteral("A region cannot be drawn on this desktop."));
        return;
    }
    // Busy while the region is drawn: a second press starts no second pick.
    setRecordingBusy(true);
    // The user may take any time to draw, so the callback holds a QPointer rather than relying on
    // `this`. No selection ends the action with the busy state cleared.
    ports_.pickRegion([self = QPointer<MenuBarActions>(this)](std::optional<RegionPicking::Selection> selection) {
        if (!self) return;
        self->setRecordingBusy(false);
        if (!selection) return;
        // The region's overlays leave the screen before the first frame.
        self->setRecordingBusy(true);
        // With `self` as its context the timer does not fire once the object is destroyed. Busy is
        // cleared just before startRecording(), which sets it again for the start itself.
        QTimer::singleShot(TimeScale::milliseconds(kAfterPickSeconds), self,
                           [self, rect = selection->rect, display = selection->displayID] {
                               self->setRecordingBusy(false);
                               self->ports_.recordRegion(rect, display);
                               self->startRecording();
                           });
    });
}

void MenuBarActions::stopRecording() {
    setRecordingBusy(true);
    whenFinished(ports_.stopRecording(), this, [this](const QFuture<StopResult>& done) {
        setRecordingBusy(false);
        // A future can finish without a result, for instance when canceled; there is then nothing
        // to read, and busy is already cleared, so the next press works.
        if (done.resultCount() == 0) return;
        const StopResult& result = done.result();
        if (!result) {
            recordingFailed(result.error());
            return;
        }
        // Saved first, so that the gallery refresh and the published snapshot come after the movie
        // is in the library.
        ports_.save(result->movie);
        countVideo();
        ports_.refreshGallery();
        ports_.publish();
        // What went wrong without costing the movie (a recording cut short
        // says how much it kept), in the screen tab's own words.
        if (result->warning) ports_.notify(result->warning->errorDescription());
    });
}

void MenuBarActions::startRecording() {
    setRecordingBusy(true);
    whenFinished(ports_.startRecording(), this, [this](const QFuture<StartResult>& done) {
        setRecordingBusy(false);
        if (done.resultCount() == 0) return;
        // A successful start needs nothing more here: the next press asks isRecording() and takes
        // the stop path.
        if (const StartResult& result = done.result(); !result) recordingFailed(result.error());
    });
}

void MenuBarActions::recordingFailed(const ScreenRecorderError& error) {
    // Often no window is open: a log line alone would let the user believe
    // the clip was saved.
    const QString line = failureLine(error);
    // The log line carries the prefix from failureLine(); the notification below shows the bare
    // description.
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
    ports_.notify(error.errorDescription());
}

void MenuBarActions::countVideo() {
    // This is a copy of the profile, so the new count takes effect only through update(). Without
    // a current profile nothing is counted.
    std::optional<Profile> profile = profiles_.current();
    if (!profile) return;
    profile->stats.videoCount += 1;
    profile->stats.lastCapture = QDateTime::currentDateTime();
    profiles_.update(*profile);
}

// The one place that writes recordingBusy_, paired with its change signal.
void MenuBarActions::setRecordingBusy(bool busy) {
    setField(this, recordingBusy_, busy, &MenuBarActions::recordingBusyChanged);
}

void MenuBarActions::takeShot(Screenshot::Shape shape) {
    ports_.closePanel();
    ports_.takeShot(shape);
}

void MenuBarActions::selectMode(CaptureMode mode) { ports_.setMode(mode); }

void MenuBarActions::reveal(const QString& file) {
    whenReady(ports_.reveal(file), this, [this](const FileManagerReveal::Shown& shown) {
        if (!shown) ports_.notify(shown.error().errorDescription());
    });
}

void MenuBarActions::activate() { ports_.activate(); }

void MenuBarActions::openSettings() {
    ports_.activate();
    // The tab is set before the request is posted, so whoever handles it finds settings already
    // chosen.
    ports_.setLastTab(NavTab::settings);
    ports_.postOpenSettings();
}

void MenuBarActions::quit() { ports_.quit(); }
