#pragma once

#include "core/gallery_item.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class BackendClient;

// The transcription of one clip's sound at a time: the clip's first sound
// track exported into a private M4A file (pool "orlune.transcription.audio"),
// its size checked, the file sent through the backend client, and every step
// and the outcome published as `state`. The gallery tab owns one; the
// transcript sheet shows it. Each transcribe() and reset() starts a new
// generation: the results of an earlier run change nothing, though its file
// is still removed. The file goes when its run is done with it, or when this
// object goes. Main thread.
class Transcription final : public QObject {
    Q_OBJECT

public:
    class State {
    public:
        enum class Kind { idle, extracting, uploading, done, failed };

        static State idle() { return {Kind::idle, {}}; }
        static State extracting() { return {Kind::extracting, {}}; }
        static State uploading() { return {Kind::uploading, {}}; }
        static State done(QString transcript) { return {Kind::done, std::move(transcript)}; }
        static State failed(QString message) { return {Kind::failed, std::move(message)}; }

        Kind kind() const { return kind_; }
        // The transcript when done, the message when failed; empty otherwise.
        const QString& text() const { return text_; }

        friend bool operator==(const State&, const State&) = default;

    private:
        State(Kind kind, QString text) : kind_(kind), text_(std::move(text)) {}
        Kind kind_;
        QString text_;
    };

    // A longer transcript fails instead of reaching the sheet: far more than
    // the longest clip sent holds, and a label laying out an outsized text
    // would hold the main thread and its memory.
    static constexpr qsizetype kMostTranscriptCharacters = 200'000;

    struct Options {
        // Larger exports are not sent: the request holds the whole file.
        qint64 byteLimit = 26'214'400;
        // Where the sound files go, made private (0700) on first use; empty:
        // defaultAudioFolder().
        QString audioFolder;
    };

    // $XDG_RUNTIME_DIR/Tamsel, or the cache folder's "audio" when the session
    // has no runtime folder; never the shared temporary folder.
    static QString defaultAudioFolder();
    // Removes the sound files an earlier process left in `folder` when it
    // ended during a request ("tamsel-audio-<UUID>.m4a"; links, folders and
    // other names stay). Runs on the export thread, so before any export
    // asked for later; gives the paths removed, each logged.
    static QFuture<QStringList> discardLeftovers(const QString& folder = defaultAudioFolder());

    explicit Transcription(BackendClient& backend, QObject* parent = nullptr);
    Transcription(BackendClient& backend, Options options, QObject* parent = nullptr);
    ~Transcription() override;

    const State& state() const { return state_; }

    // Transcribes the item's sound; the outcome is the final state.
    void transcribe(const GalleryItem& item);
    // Back to idle; a run under way no longer counts.
    void reset();

Q_SIGNALS:
    void stateChanged(const Transcription::State& state);

private:
    void setState(const State& state);

    BackendClient& backend_;
    Options options_;
    State state_ = State::idle();
    std::uint64_t generation_ = 0;
};
