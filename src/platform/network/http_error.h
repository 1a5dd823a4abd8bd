#pragma once

#include <QString>

// Why an HTTP exchange, or the network itself, failed. The detail is the
// network's (or the loader's) own words; errorDescription() is the sentence to
// show.
class HttpError {
public:
    enum class Kind {
        unavailable,  // the network module could not be opened (detail: the loader's words)
        transport,    // below HTTP: connection, time-out, TLS, proxy, an abort (detail: the network's words)
        answer,       // an error status, or an answer that broke off or could not be read (detail: the network's words)
    };

    static HttpError unavailable(QString detail) { return {Kind::unavailable, std::move(detail)}; }
    static HttpError transport(QString detail) { return {Kind::transport, std::move(detail)}; }
    static HttpError answer(QString detail) { return {Kind::answer, std::move(detail)}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const;

    friend bool operator==(const HttpError&, const HttpError&) = default;

private:
    HttpError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};
