#pragma once

#include <QString>

#include <algorithm>

// Why a screen recording could not start or end; errorDescription() is the
// sentence to show, unchanged.
class ScreenRecorderError {
public:
    enum class Kind {
        writeFailed,     // the movie could not be written (detail: why)
        noDisplay,       // no display to record, or a region without a rectangle
        noWindow,        // no window to record
        notRecording,    // stop() with nothing being recorded
        noFrames,        // the recording ended before any picture or sound arrived
        writerRejected,  // the encoder refused the source's size
        platform,        // a failure of the capture system, passed on in its own words
        diskFull,        // the recording folder's disk has no room left
        cutShort,        // a write failure stopped the recording; its first seconds were kept (detail: why)
        cannotWrite,     // the folder does not take the movie (detail: "<folder>: <the system's reason>")
        streamNotClosed, // the movie was kept, but the stream would not stop (detail: the source's words)
        noScreenTab,     // a start asked for from outside while the screen tab, which starts recordings, is not shown
        noWindowSharing, // the desktop shares whole screens only: no single window can be recorded
        keptUnnamed,     // the whole movie was written but not named: it waits for the next start
                         // (detail: "<folder>: <the system's reason>")
    };

    static ScreenRecorderError writeFailed(QString message) { return {Kind::writeFailed, std::move(message)}; }
    static ScreenRecorderError noDisplay() { return {Kind::noDisplay, {}}; }
    static ScreenRecorderError noWindow() { return {Kind::noWindow, {}}; }
    static ScreenRecorderError notRecording() { return {Kind::notRecording, {}}; }
    static ScreenRecorderError noFrames() { return {Kind::noFrames, {}}; }
    static ScreenRecorderError writerRejected() { return {Kind::writerRejected, {}}; }
    static ScreenRecorderError platform(QString message) { return {Kind::platform, std::move(message)}; }
    static ScreenRecorderError diskFull() { return {Kind::diskFull, {}}; }
    // `cause` stopped the recording; the first `keptSeconds` (whole seconds)
    // were saved, or, when not `named`, kept under the recording's temporary
    // name for the recovery at the next start to name.
    static ScreenRecorderError cutShort(const ScreenRecorderError& cause, int keptSeconds, bool named = true) {
        ScreenRecorderError error{Kind::cutShort, cause.errorDescription()};
        error.keptSeconds_ = keptSeconds;
        error.named_ = named;
        return error;
    }
    static ScreenRecorderError cannotWrite(const QString& folder, const QString& reason) {
        return {Kind::cannotWrite, folder + QStringLiteral(": ") + reason};
    }
    // Not a failure of the recording: said beside a movie that was saved.
    static ScreenRecorderError streamNotClosed(QString detail) { return {Kind::streamNotClosed, std::move(detail)}; }
    static ScreenRecorderError noScreenTab() { return {Kind::noScreenTab, {}}; }
    static ScreenRecorderError noWindowSharing() { return {Kind::noWindowSharing, {}}; }
    // The whole recording was written but the folder would not take its
    // name: it stays under its hidden name, which the recovery at the next
    // start names.
    static ScreenRecorderError keptUnnamed(const QString& folder, const QString& reason) {
        return {Kind::keptUnnamed, folder + QStringLiteral(": ") + reason};
    }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    int keptSeconds() const { return keptSeconds_; }
    // A length in whole seconds as a clock shows it: "0:03", "12:40".
    static QString clockTime(int seconds) {
        seconds = std::max(0, seconds);
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    QString errorDescription() const {
        switch (kind_) {
        case Kind::writeFailed: return QStringLiteral("The recording could not be saved: ") + detail_;
        case Kind::noDisplay:
            return QStringLiteral("No display is available to record. Screen capture needs an X11 session.");
        case Kind::noWindow:
            return QStringLiteral("No window is available to record. Open the window you want to capture, then refresh.");
        case Kind::notRecording: return QStringLiteral("There is no screen recording in progress.");
        case Kind::noFrames: return QStringLiteral("No frames were captured.");
        case Kind::writerRejected: return QStringLiteral("The recorder could not be set up for this display.");
        case Kind::cannotWrite: return QStringLiteral("The movie could not be written to ") + detail_;
        case Kind::streamNotClosed:
            return QStringLiteral("The recording was saved, but the screen stream did not close cleanly.");
        case Kind::noScreenTab:
            return QStringLiteral("The recording did not start. Open the Screen tab in Orlune, then ask again.");
        case Kind::noWindowSharing:
            return QStringLiteral("This desktop shares whole screens only, not single windows. Record the screen or a "
                                  "region instead.");
        case Kind::keptUnnamed: {
            const QString cause = detail_.endsWith(QLatin1Char('.')) ? detail_ : detail_ + QLatin1Char('.');
            return QStringLiteral("The recording could not be named in ") + cause +
                   QStringLiteral(" It is kept and joins your captures when Orlune next starts.");
        }
        case Kind::platform: break;
        case Kind::diskFull: return QStringLiteral("The disk is full.");
        case Kind::cutShort: {
            const QString cause = detail_.endsWith(QLatin1Char('.')) ? detail_ : detail_ + QLatin1Char('.');
            if (!named_)
                return cause + QStringLiteral(" The recording up to %1 is kept and joins your captures when Orlune "
                                              "next starts.")
                                   .arg(clockTime(keptSeconds_));
            return cause + QStringLiteral(" The recording was saved up to %1.").arg(clockTime(keptSeconds_));
        }
        }
        return detail_;
    }

    friend bool operator==(const ScreenRecorderError&, const ScreenRecorderError&) = default;

private:
    ScreenRecorderError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
    int keptSeconds_ = 0;
    bool named_ = true;
};
