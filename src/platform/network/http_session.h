#pragma once

#include "platform/network/http_error.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// HTTP requests of the application (the backend, the release feed, update
// downloads) go through this seam. Qt Network, with OpenSSL, its TLS
// back-ends, Kerberos and the proxy library, lives behind it in a small module
// of ours, liborlune_network.so beside the executable, opened by the first
// session: a launch that never goes on line maps none of them. What callers
// put on an exchange (size caps, deadlines, which redirects to follow) they
// decide themselves, through the handlers and calls below.
// A session and its replies belong to the thread that opened the session.

struct HttpRequest {
    QUrl url;
    // Sent as written, in this order.
    QList<std::pair<QByteArray, QByteArray>> headers;
    // A transfer that moves no byte either way for this long is given up; zero: never.
    std::chrono::milliseconds stallLimit{0};
    // The most redirects followed, when the handlers follow any.
    int mostRedirects = 10;
    // HTTP/2 sends every header name in lower case.
    bool http2 = true;
    // No cookies kept or sent, no credentials reused from an earlier request.
    bool keepsNoState = false;
    // How much the network may read ahead of the reader; zero: no bound.
    // Bounded, an abort reaches the network even while a fast server keeps sending.
    qint64 readAhead = 0;
};

// One exchange. Letting it go aborts it if it still runs, and none of its
// handlers runs after; it may be let go from within its own handlers.
class HttpReply {
public:
    struct Handlers {
        // The status and headers of an answer have come (of a redirect too,
        // unless it is followed): status() and announcedLength() tell them.
        std::function<void(HttpReply&)> headersArrived;
        // Bytes of the answer wait to be read.
        std::function<void(HttpReply&)> readyRead;
        // Put to each redirect of a GET, from the address that answered with
        // it to the one it names, before anything connects there: followed
        // (as a GET, the redirect's own body unread) when it agrees, else
        // the exchange ends as a transport failure. Without it, and for a
        // POST, no redirect is followed: the redirect is the answer.
        std::function<bool(const QUrl& from, const QUrl& to)> mayRedirect;
        // Once, when the exchange has ended, well or not; possibly from
        // within abort().
        std::function<void(HttpReply&)> finished;
    };

    virtual ~HttpReply() = default;

    // The HTTP status once an answer has come; none before, or without one.
    virtual std::optional<int> status() const = 0;
    // The length the answer announces, when it announces one.
    virtual std::optional<qint64> announcedLength() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;
    // How the exchange went: `transport` below HTTP (an abort too), `answer`
    // for an error status or an answer that broke off or could not be read.
    virtual std::expected<void, HttpError> outcome() const = 0;
    // Ends the exchange at once (`finished` follows, as a transport failure).
    virtual void abort() = 0;
};

class HttpSession {
public:
    virtual ~HttpSession() = default;

    virtual std::unique_ptr<HttpReply> get(const HttpRequest& request, HttpReply::Handlers handlers) = 0;
    virtual std::unique_ptr<HttpReply> post(const HttpRequest& request, const QByteArray& body,
                                            HttpReply::Handlers handlers) = 0;

    // A new session over Qt Network, opening its module the first time.
    static std::expected<std::unique_ptr<HttpSession>, HttpError> open();
};

// The module's one exported function: makes a session the caller owns.
#define ORLUNE_NETWORK_MODULE_ENTRY "orlune_network_session"
#define ORLUNE_NETWORK_MODULE_FILE "liborlune_network.so"
