/*
 * Lists unfinished movie parts at once, then recovers them and sweeps other leftovers on a worker,
 * and reports both results in one signal.
 */
#include "app/startup_recovery.h"

#include "camera/engines/video_engine.h"
#include "core/when_ready.h"
#include "library/leftover_sweep.h"
#include "screen/screen_capture_writer.h"

#include <QtConcurrent>

#include <utility>

namespace {

struct Result {
    RecordingRecovery::Outcome movies;
    QStringList leftovers;
};

}  // namespace

bool StartupRecovery::isMoviePart(const QString& fileName) {
    return VideoEngine::isRecordingPartFile(fileName) || ScreenCaptureWriter::isPartFile(fileName);
}

StartupRecovery::StartupRecovery(QStringList folders, QObject* parent) : QObject(parent) {
    // Listed before the folders are moved into the worker, which recovers just these parts.
    QStringList parts = RecordingRecovery::partFiles(folders, &StartupRecovery::isMoviePart);
    whenFinished(QtConcurrent::run([parts = std::move(parts), folders = std::move(folders)] {
                     // Braces evaluate left to right, so the recovery ends before the sweep
                     // begins.
                     return Result{RecordingRecovery::recover(parts), LeftoverSweep::sweep(folders)};
                 }),
                 this, [this](const QFuture<Result>& done) {
                     // Set before the signal, so its receivers find isDone() true; a run without a
                     // result reports empty lists.
                     done_ = true;
                     const Result result = done.resultCount() > 0 ? done.result() : Result{};
                     Q_EMIT finished(result.movies, result.leftovers);
                 });
}
