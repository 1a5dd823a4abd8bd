#pragma once

#include <QString>

// Why a request to the application's backend brought no result. The detail
// is the status for `http`, the network's own words for `transport`, the
// file's sentence for `unreadableFile`, and why the configuration was refused
// for `notConfigured`; errorDescription() is the sentence for the log.
class BackendError {
public:
    enum class Kind {
        http,            // the backend answered with a status the request does not accept
        malformed,       // the reply was not HTTP, or not the JSON expected
        transport,       // no reply: no connection, a time-out, a TLS failure, a dropped connection
        unreadableFile,  // the file to send could not be read; nothing was sent
        notConfigured,   // no usable base address and token; nothing was sent
    };

    static BackendError httpStatus(int status) { return {Kind::http, QString::number(status)}; }
    static BackendError malformed() { return {Kind::malformed, {}}; }
    static BackendError transport(QString detail) { return {Kind::transport, std::move(detail)}; }
    static BackendError unreadableFile(QString sentence) { return {Kind::unreadableFile, std::move(sentence)}; }
    static BackendError notConfigured(QString reason = {}) { return {Kind::notConfigured, std::move(reason)}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    // The status of an `http` error; 0 for the others.
    int status() const { return kind_ == Kind::http ? detail_.toInt() : 0; }
    QString errorDescription() const;

    friend bool operator==(const BackendError&, const BackendError&) = default;

private:
    BackendError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
