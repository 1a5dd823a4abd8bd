#pragma once

#include "media/gstreamer/gst_handles.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <optional>
#include <utility>

// Plays one movie file at a time for a view: GStreamer's playbin with its
// video drawn into BGRx pictures (one buffer kept, older ones dropped) that
// reach the main thread as `frameChanged`, and its sound on the desktop's
// audio output, or on a silent sink when no sound server is reachable, so a
// movie plays the same with or without sound. Lives on the main thread.
//
// load() shows the first frame paused; clear() stops and forgets the file.
// Errors of the stream become `errorMessage`, never a crash.
class MoviePlayer final : public QObject {
    Q_OBJECT

public:
    enum class State { empty, paused, playing };

    explicit MoviePlayer(QObject* parent = nullptr);
    ~MoviePlayer() override;

    // Loads the file and prerolls it (PAUSED): the first frame arrives, the
    // movie does not play. Replaces whatever was loaded.
    void load(const QString& path);
    // Plays from where it stands, inside the play range when one is set.
    void play();
    void pause();
    // Playback keeps to `from` … `to` seconds: a play from outside the
    // range (or from its very end) starts at `from`, and playback pauses at
    // `to` as at the movie's end (`finished`). None plays the whole movie.
    void setPlayRange(std::optional<std::pair<double, double>> range);
    // Position from the start, in milliseconds.
    void seek(qint64 milliseconds);
    // Position from the start in seconds, to the nanosecond; the frame
    // shown is the one on screen at that time.
    void seekTo(double seconds);
    // Stops (NULL) and forgets the file and its last frame.
    void clear();

    State state() const { return state_; }
    const QString& path() const { return path_; }
    // The last frame shown; null when none.
    QImage frame() const;
    qint64 position() const;  // ms; 0 when unknown
    qint64 duration() const;  // ms; 0 when unknown
    const QString& errorMessage() const { return error_; }

    // Whether the GStreamer pipeline itself is in the NULL state (tests).
    bool isPipelineNull() const;

Q_SIGNALS:
    void frameChanged();
    void stateChanged(MoviePlayer::State state);
    void errorOccurred(const QString& message);
    // The end of the movie was reached; the player pauses there.
    void finished();

private:
    static GstFlowReturn onSample(GstElement* sink, gpointer self);
    static GstFlowReturn onPreroll(GstElement* sink, gpointer self);
    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    void takeSample(GstSample* sample);
    void deliverFrame();
    void handleError(const QString& message);
    void handleEnd();
    void setState(State state);
    void teardown();

    Gst::ElementPtr playbin_;
    Gst::BusPtr bus_;
    QString path_;
    State state_ = State::empty;
    QString error_;
    std::optional<std::pair<double, double>> range_;
    mutable QMutex frameLock_;
    QImage latest_;                       // guarded by frameLock_
    std::atomic<bool> deliveryPending_{false};
    std::atomic<quint64> generation_{0};  // bumps on each load or clear
};
