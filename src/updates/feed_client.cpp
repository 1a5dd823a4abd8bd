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

// What the network thread may read ahead of the answer's reader.
constexpr qint64 kReadAhead = qint64(1) << 20;

// Why an answer was cut off before its end.
enum class Refusal { none, redirect, oversized };

Answer answerOf(QNetworkReply& reply, Refusal refusal, const QByteArray& received) {
    if (refusal == Refusal::redirect) return std::unexpected(UpdateError::unexpectedAnswer());
    if (refusal == Refusal::oversized)
        return std::unexpected(UpdateError::transport(
            QStringLiteral("The update server's answer is larger than %1 MiB.").arg(FeedClient::kMostAnswerBytes >> 20)));
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return std::unexpected(UpdateError::transport(reply.errorString()));
    if (status.toInt() != 200) return std::unexpected(UpdateError::unexpectedAnswer());
    if (reply.error() != QNetworkReply::NoError) return std::unexpected(UpdateError::transport(reply.errorString()));
    return received;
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
    // The answer is taken as it comes, so that the network thread holds
    // back at most kReadAhead and an answer over the cap is seen at once.
    reply->setReadBufferSize(kReadAhead);
    auto received = std::make_shared<QByteArray>();
    auto refusal = std::make_shared<Refusal>(Refusal::none);
    const auto refuse = [reply, refusal](Refusal why) {
        if (*refusal != Refusal::none) return;
        *refusal = why;
        reply->abort();
    };
    const auto take = [reply, received, refusal, refuse] {
        if (*refusal != Refusal::none) return;
        // A redirect's body is not the answer.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) return;
        if (received->size() + reply->bytesAvailable() > kMostAnswerBytes) {
            refuse(Refusal::oversized);
            return;
        }
        received->append(reply->readAll());
    };
    connect(reply, &QNetworkReply::redirected, reply, [reply, refuse](const QUrl& to) {
        if (ReleaseFeed::mayRedirect(reply->url(), to)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        refuse(Refusal::redirect);
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMostAnswerBytes)
            refuse(Refusal::oversized);
    });
    connect(reply, &QNetworkReply::readyRead, reply, take);
    connect(reply, &QNetworkReply::finished, reply, [reply, refusal, received, take, promise] {
        take();
        promise->addResult(answerOf(*reply, *refusal, *received));
        promise->finish();
        reply->deleteLater();
    });
    return future;
}
