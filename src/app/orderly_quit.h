#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class CaptureCoordinator;
class ScreenRecorder;

// How the application ends, whatever asked (Quit, the last window closing,
// SIGTERM or SIGHUP): every running recording, the camera's and the
// screen's, is stopped, finished and published first, and only then does the
// event loop end. When that takes longer than kSavingNoticeDelay the window
// says so. A photo being taken, or a screen recording still starting, is
// waited for likewise, unless it waits for the desktop's answer (a sharing
// dialog): that start gives up at once. Main thread.
class OrderlyQuit : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Ends the event loop; empty: QCoreApplication::quit().
        std::function<void()> quit;
        // Shows (true) or hides (false) kSavingText over the window; may be empty.
        std::function<void(bool shown)> showSaving;
        // Makes a screenshot waiting for the desktop's answer give up; may be empty.
        std::function<void()> abandonScreenshotWaits;
    };

    static constexpr std::chrono::milliseconds kSavingNoticeDelay{500};
    static inline const QString kSavingText = QStringLiteral("Saving the recording…");

    OrderlyQuit(CaptureCoordinator& camera, ScreenRecorder& screen, Hooks hooks, QObject* parent = nullptr);

    // Starts ending the application. Asked again while the recordings are
    // being finished, it changes nothing.
    void request();
    bool isQuitting() const { return quitting_; }

Q_SIGNALS:
    void isQuittingChanged(bool quitting);

private:
    bool cameraIsDone() const;
    void finishScreenRecording();
    void quitWhenDone();

    CaptureCoordinator& camera_;
    ScreenRecorder& screen_;
    Hooks hooks_;
    bool quitting_ = false;
    bool quit_ = false;
    // The camera's movie (or photo) has been published since the request.
    bool cameraPublished_ = false;
    bool screenStopping_ = false;
    QTimer savingNotice_;
};
