#pragma once

#include <QObject>
#include <QString>

// The transcription of one clip's sound: where it is and what it gave. Made
// anew by the gallery tab on each visit, in its idle state; the transcript
// sheet shows it.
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

    explicit Transcription(QObject* parent = nullptr) : QObject(parent) {}

    const State& state() const { return state_; }
    void setState(const State& state) {
        if (state == state_) return;
        state_ = state;
        Q_EMIT stateChanged(state_);
    }

Q_SIGNALS:
    void stateChanged(const Transcription::State& state);

private:
    State state_ = State::idle();
};
