#include "app/orderly_quit.h"

#include "camera/capture_coordinator.h"
#include "core/when_ready.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"
#include "screen/screen_recorder.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcQuit, "com.renholt.tamsel.app")

OrderlyQuit::OrderlyQuit(CaptureCoordinator& camera, ScreenRecorder& screen, Hooks hooks, QObject* parent)
    : QObject(parent), camera_(camera), screen_(screen), hooks_(std::move(hooks)) {
    if (!hooks_.quit) hooks_.quit = [] { QCoreApplication::quit(); };
    savingNotice_.setSingleShot(true);
    savingNotice_.setInterval(kSavingNoticeDelay);
    connect(&savingNotice_, &QTimer::timeout, this, [this] {
        if (hooks_.showSaving) hooks_.showSaving(true);
    });
}

void OrderlyQuit::request() {
    assertMainThread();
    if (!setField(this, quitting_, true, &OrderlyQuit::isQuittingChanged)) return;
    savingNotice_.start();

    const bool cameraRecords = camera_.isRecording();
    const bool screenRecords = screen_.isRecording() || screen_.isStarting();
    if (cameraRecords || screenRecords || (camera_.isBusy() && !camera_.isOnlyAddingToPhotos()))
        qCInfo(lcQuit, "Quitting once %s saved", cameraRecords && screenRecords ? "both recordings are"
                                                 : cameraRecords || screenRecords ? "the recording is"
                                                                                  : "the capture is");

    // The camera publishes its movie, then adds it to Photos: the
    // application need not wait for Photos (which may ask a question first);
    // the movie is in the captures folder either way.
    connect(&camera_, &CaptureCoordinator::lastAssetChanged, this, [this] {
        cameraPublished_ = true;
        quitWhenDone();
    });
    connect(&camera_, &CaptureCoordinator::isBusyChanged, this, &OrderlyQuit::quitWhenDone);
    connect(&camera_, &CaptureCoordinator::isRecordingChanged, this, &OrderlyQuit::quitWhenDone);
    if (cameraRecords && !camera_.isBusy()) camera_.trigger();

    // Whatever waits for the desktop's answer gives up: the user has not
    // agreed to share the screen yet, and the wait could last a minute.
    screen_.abandonWaits();
    if (hooks_.abandonScreenshotWaits) hooks_.abandonScreenshotWaits();
    // A screen recording still starting past that is let start, then finished
    // like a running one: throwing the start away would lose what the user asked for.
    if (screen_.isStarting()) {
        screenStopping_ = true;
        // Queued: the recorder reports the start's end before it counts as recording.
        connect(
            &screen_, &ScreenRecorder::isStartingChanged, this,
            [this] {
                screenStopping_ = false;
                finishScreenRecording();
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    } else {
        finishScreenRecording();
    }
    quitWhenDone();
}

void OrderlyQuit::finishScreenRecording() {
    if (!screen_.isRecording()) {
        quitWhenDone();
        return;
    }
    screenStopping_ = true;
    whenFinished(screen_.stop(), this,
                 [this](const QFuture<std::expected<ScreenRecorder::SavedRecording, ScreenRecorderError>>& done) {
                     screenStopping_ = false;
                     if (done.resultCount() > 0 && done.result())
                         qCInfo(lcQuit).noquote() << "Screen recording saved before quitting:" << done.result()->movie.url;
                     else if (done.resultCount() > 0)
                         qCWarning(lcQuit).noquote() << "The screen recording ended without a movie:"
                                                    << done.result().error().errorDescription();
                     quitWhenDone();
                 });
}

bool OrderlyQuit::cameraIsDone() const {
    if (camera_.isRecording()) return false;
    // A capture published before the request waits only for Photos, which
    // may wait for the user's answer for as long as they take: it is in the
    // captures folder, and the question is asked again at the next capture.
    return !camera_.isBusy() || cameraPublished_ || camera_.isOnlyAddingToPhotos();
}

void OrderlyQuit::quitWhenDone() {
    if (!quitting_ || quit_) return;
    if (!cameraIsDone() || screenStopping_) return;
    quit_ = true;
    savingNotice_.stop();
    hooks_.quit();
}
