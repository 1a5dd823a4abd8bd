#pragma once

#include <QString>

// The error of the updates module: a release check, the notes of installed
// releases, and downloading, verifying and staging a release. Its description is the
// sentence users and logs see.
class UpdateError {
public:
    enum class Kind {
        transport,         // the request never got an answer; detail: the network's words, if any
        noNetwork,         // the network library could not be opened; detail: the loader's words
        tooLarge,          // the feed's answer is over its cap; detail: the cap in MiB
        unexpectedAnswer,  // an answer other than 200, or a redirect we do not follow
        notJson,           // detail: the JSON parser's words
        unreadable,        // JSON, but not a release we can use
        invalidFeed,       // the configured feed address is not one we ask
        malformed,         // detail: what is wrong with a downloaded release
        toolFailed,        // detail: what a helper program said
        unverified,        // a download whose signature or manifest does not hold
        cancelled,         // the user stopped the install
        downloadFailed,    // detail: why the download did not arrive
        downloadStatus,    // detail: the HTTP status of a download's answer
        noPackage,         // the release offers nothing this computer can install
        noKey,             // this build names no key to check downloads with
    };

    static UpdateError transport(QString detail) { return {Kind::transport, std::move(detail)}; }
    static UpdateError noNetwork(QString detail) { return {Kind::noNetwork, std::move(detail)}; }
    static UpdateError tooLarge(qint64 capBytes) { return {Kind::tooLarge, QString::number(capBytes >> 20)}; }
    static UpdateError unexpectedAnswer() { return {Kind::unexpectedAnswer, {}}; }
    static UpdateError notJson(QString detail) { return {Kind::notJson, std::move(detail)}; }
    static UpdateError unreadable() { return {Kind::unreadable, {}}; }
    static UpdateError invalidFeed() { return {Kind::invalidFeed, {}}; }
    static UpdateError malformed(QString detail) { return {Kind::malformed, std::move(detail)}; }
    static UpdateError toolFailed(QString detail) { return {Kind::toolFailed, std::move(detail)}; }
    static UpdateError unverified(QString detail) { return {Kind::unverified, std::move(detail)}; }
    static UpdateError cancelled() { return {Kind::cancelled, {}}; }
    static UpdateError downloadFailed(QString detail) { return {Kind::downloadFailed, std::move(detail)}; }
    static UpdateError downloadStatus(int status) { return {Kind::downloadStatus, QString::number(status)}; }
    static UpdateError noPackage() { return {Kind::noPackage, {}}; }
    static UpdateError noKey() { return {Kind::noKey, {}}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const UpdateError&, const UpdateError&) = default;

private:
    UpdateError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
