#pragma once

#include "updates/update_error.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <expected>
#include <memory>
#include <vector>

class HttpReply;
class HttpSession;

// Reads the release feed over HTTP: GET with the feed's Accept header, no
// credentials and no cookies, following only the redirects the feed's own
// rule allows (ReleaseFeed::mayRedirect). An answer that announces more than
// kMostAnswerBytes, or brings more, is cut off. Main thread; the answers come
// back on it. The network is opened by the first request.
class FeedClient : public QObject {
    Q_OBJECT

public:
    // Thirty releases with the longest notes the feed's host keeps, and room to spare.
    static constexpr qint64 kMostAnswerBytes = qint64(16) << 20;

    explicit FeedClient(QObject* parent = nullptr);
    ~FeedClient() override;

    // The body of a 200 answer; any other status, a refused redirect, an
    // outsized answer, a transport failure or the time limit give an error.
    QFuture<std::expected<QByteArray, UpdateError>> get(const QUrl& url, std::chrono::milliseconds limit);

private:
    // One request in flight and what came of it so far.
    struct Exchange;

    // Opened by the first request; outlives every exchange.
    std::unique_ptr<HttpSession> network_;
    std::vector<std::unique_ptr<Exchange>> exchanges_;
};
