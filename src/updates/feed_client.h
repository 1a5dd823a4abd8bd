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
// credentials and no cookies, following only redirects to an allowed address
// that are no less safe than the request. Main thread; the answers come back
// on it.
class FeedClient : public QObject {
    Q_OBJECT

public:
    explicit FeedClient(QObject* parent = nullptr);

    // The body of a 200 answer; any other status, a refused redirect, a
    // transport failure or the time limit give an error.
    QFuture<std::expected<QByteArray, UpdateError>> get(const QUrl& url, std::chrono::milliseconds limit);

private:
    QNetworkAccessManager network_;
};
