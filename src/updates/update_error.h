#pragma once

#include <QString>

// The error of the updates module: a release check, the notes of installed
// releases, and staging a downloaded release. Its description is the
// sentence users and logs see.
class UpdateError {
public:
    enum class Kind {
        transport,         // the request never got an answer; detail: the network's words
        unexpectedAnswer,  // an answer other than 200, or a redirect we do not follow
        notJson,           // detail: the JSON parser's words
        unreadable,        // JSON, but not a release we can use
        invalidFeed,       // the configured feed address is not one we ask
        malformed,         // detail: what is wrong with a downloaded release
        toolFailed,        // detail: what a helper program said
    };

    static UpdateError transport(QString detail) { return {Kind::transport, std::move(detail)}; }
    static UpdateError unexpectedAnswer() { return {Kind::unexpectedAnswer, {}}; }
    static UpdateError notJson(QString detail) { return {Kind::notJson, std::move(detail)}; }
    static UpdateError unreadable() { return {Kind::unreadable, {}}; }
    static UpdateError invalidFeed() { return {Kind::invalidFeed, {}}; }
    static UpdateError malformed(QString detail) { return {Kind::malformed, std::move(detail)}; }
    static UpdateError toolFailed(QString detail) { return {Kind::toolFailed, std::move(detail)}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const UpdateError&, const UpdateError&) = default;

private:
    UpdateError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
