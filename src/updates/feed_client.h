#pragma once

#include "updates/update_error.h"

#include <QByteArray>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <expected>

// Reads the release feed over HTTP: GET with the feed's Accept header, no
// credentials and no cookies, following only the redirects the feed's own
// rule allows (ReleaseFeed::mayRedirect). An answer that announces more than
// kMostAnswerBytes, or brings more, is cut off. Main thread; the answers come
// back on it.
class FeedClient : public QObject {
    Q_OBJECT

public:
    // Thirty releases with the longest notes the feed's host keeps, and room to spare.
    static constexpr qint64 kMostAnswerBytes = qint64(16) << 20;

    explicit FeedClient(QObject* parent = nullptr);

    // The body of a 200 answer; any other status, a refused redirect, an
    // outsized answer, a transport failure or the time limit give an error.
    QFuture<std::expected<QByteArray, UpdateError>> get(const QUrl& url, std::chrono::milliseconds limit);

private:
    QNetworkAccessManager network_;
};
