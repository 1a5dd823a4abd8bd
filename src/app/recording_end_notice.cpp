/*
 * Passes the recorder's two signals for an unrequested end on as desktop notifications. Both slots
 * share one function, which asks whether the tab is in view when the signal arrives, not when the
 * connection is made.
 */
#include "app/recording_end_notice.h"

#include "platform/desktop/desktop_notifications.h"
#include "screen/screen_recorder.h"

#include <QFileInfo>

namespace {

// Without a kept movie the name is a null string, and the notification still goes out.
QString keptFileName(const std::optional<CapturedAsset>& movie) {
    return movie ? QFileInfo(movie->url).fileName() : QString();
}

}  // namespace

RecordingEndNotice::RecordingEndNotice(ScreenRecorder& recorder, DesktopNotifications& notifications,
                                       ScreenTabInView inView, QObject* parent)
    : QObject(parent) {
    // The notifications object is held by reference, so it must outlive this one.
    const auto tell = [&notifications, inView = std::move(inView)](const QString& what,
                                                                   const std::optional<CapturedAsset>& movie) {
        if (!inView()) notifications.notify(what, keptFileName(movie));
    };
    connect(&recorder, &ScreenRecorder::stoppedByItself, this,
            [tell](const QString&, const std::optional<CapturedAsset>& movie) {
                tell(QStringLiteral("The recording stopped by itself."), movie);
            });
    connect(&recorder, &ScreenRecorder::cutShort, this,
            [tell](const ScreenRecorderError& why, const std::optional<CapturedAsset>& movie) {
                tell(why.errorDescription(), movie);
            });
}
