#include "updates/feed_client.h"

#include "updates/release_feed.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

#include <memory>

namespace {

using Answer = std::expected<QByteArray, UpdateError>;

QNetworkRequest feedRequest(const QUrl& url, std::chrono::milliseconds limit) {
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setTransferTimeout(int(limit.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

// A redirect is followed when it leads to an allowed address and does not go
// from https down to http.
bool mayFollow(const QUrl& from, const QUrl& to) {
    const bool downgrade = from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https");
    return ReleaseFeed::isAllowed(to) && !downgrade;
}

Answer answerOf(QNetworkReply& reply, bool refusedRedirect) {
    if (refusedRedirect) return std::unexpected(UpdateError::unexpectedAnswer());
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return std::unexpected(UpdateError::transport(reply.errorString()));
    if (status.toInt() != 200) return std::unexpected(UpdateError::unexpectedAnswer());
    if (reply.error() != QNetworkReply::NoError) return std::unexpected(UpdateError::transport(reply.errorString()));
    return reply.readAll();
}

}  // namespace

FeedClient::FeedClient(QObject* parent) : QObject(parent) {
    network_.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

QFuture<Answer> FeedClient::get(const QUrl& url, std::chrono::milliseconds limit) {
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> future = promise->future();

    QNetworkReply* reply = network_.get(feedRequest(url, limit));
    auto refused = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::redirected, reply, [reply, refused](const QUrl& to) {
        if (mayFollow(reply->url(), to)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        *refused = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, reply, [reply, refused, promise] {
        promise->addResult(answerOf(*reply, *refused));
        promise->finish();
        reply->deleteLater();
    });
    return future;
}
