/*
 * Fetches the feed's body into memory, up to a cap, and delivers it or an error through a future.
 * get() opens the session if needed and makes one Exchange per request, which the reply's handlers
 * share. They gather the body or record why it was refused; the finished handler then turns that
 * state into the answer, completes the future and drops the exchange.
 */
#include "updates/feed_client.h"

#include "platform/network/http_session.h"
#include "updates/release_feed.h"

#include <QPromise>

#include <algorithm>

namespace {

using Answer = std::expected<QByteArray, UpdateError>;

HttpRequest feedRequest(const QUrl& url, std::chrono::milliseconds limit) {
    HttpRequest request;
    request.url = url;
    request.headers = {{"Accept", "application/vnd.github+json"}};
    request.stallLimit = limit;
    request.keepsNoState = true;
    // The answer is taken as it comes, so that the network thread holds
    // back at most this much and an answer over the cap is seen at once.
    request.readAhead = qint64(1) << 20;
    return request;
}

// Why an answer was cut off before its end.
enum class Refusal { none, redirect, oversized };

}  // namespace

struct FeedClient::Exchange {
    std::shared_ptr<QPromise<Answer>> promise;
    QByteArray received;
    Refusal refusal = Refusal::none;
    std::unique_ptr<HttpReply> reply;

    // Cuts the answer off; its end follows at once.
    void refuse(HttpReply& cut, Refusal why) {
        // The first reason stands, and the reply is aborted once.
        if (refusal != Refusal::none) return;
        refusal = why;
        cut.abort();
    }

    void take(HttpReply& from) {
        if (refusal != Refusal::none) return;
        // A redirect's body is not the answer.
        const int status = from.status().value_or(0);
        if (status >= 300 && status < 400) return;
        // Counted before reading, so received never passes the cap: with 15.5 MiB held and 1 MiB
        // waiting, the sum of 16.5 is refused. Exactly 16 MiB is still accepted.
        if (received.size() + from.bytesAvailable() > kMostAnswerBytes) {
            refuse(from, Refusal::oversized);
            return;
        }
        received.append(from.readAll());
    }

    // The order matters. A refusal comes first because the cut-off reply would otherwise be judged
    // by its own status or outcome. A status other than 200 is reported as such even if the
    // transfer broke as well, and a 200 whose transfer broke gives an error instead of a partial
    // body.
    Answer answer(const HttpReply& from) const {
        if (refusal == Refusal::redirect) return std::unexpected(UpdateError::unexpectedAnswer());
        if (refusal == Refusal::oversized) return std::unexpected(UpdateError::tooLarge(kMostAnswerBytes));
        const std::optional<int> status = from.status();
        const std::expected<void, HttpError> outcome = from.outcome();
        if (!status) return std::unexpected(UpdateError::transport(outcome ? QString() : outcome.error().detail()));
        if (*status != 200) return std::unexpected(UpdateError::unexpectedAnswer());
        if (!outcome) return std::unexpected(UpdateError::transport(outcome.error().detail()));
        return received;
    }
};

FeedClient::FeedClient(QObject* parent) : QObject(parent) {}

// Defined here because the unique_ptr members need the complete types. exchanges_ is declared
// after network_, so the replies go before the session does.
FeedClient::~FeedClient() = default;

QFuture<Answer> FeedClient::get(const QUrl& url, std::chrono::milliseconds limit) {
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> future = promise->future();
    if (!network_) {
        // On failure network_ stays empty, so the next call tries to open it again, and the caller
        // gets a future that is already finished.
        auto opened = HttpSession::open();
        if (!opened) {
            promise->addResult(std::unexpected(UpdateError::noNetwork(opened.error().detail())));
            promise->finish();
            return future;
        }
        network_ = std::move(*opened);
    }

    auto made = std::make_unique<Exchange>();
    Exchange& exchange = *made;
    exchange.promise = promise;
    HttpReply::Handlers handlers;
    handlers.mayRedirect = [&exchange](const QUrl& from, const QUrl& to) {
        if (ReleaseFeed::mayRedirect(from, to)) return true;
        // Noted before the redirect is declined, so that answer() can name this reason.
        exchange.refusal = Refusal::redirect;
        return false;
    };
    handlers.headersArrived = [&exchange](HttpReply& reply) {
        // A missing length counts as 0 and passes here; take() then enforces the cap on the bytes
        // themselves.
        if (reply.announcedLength().value_or(0) > kMostAnswerBytes) exchange.refuse(reply, Refusal::oversized);
    };
    handlers.readyRead = [&exchange](HttpReply& reply) { exchange.take(reply); };
    handlers.finished = [this, &exchange](HttpReply& reply) {
        // Picks up bytes still waiting since the last readyRead, before the answer is formed.
        exchange.take(reply);
        exchange.promise->addResult(exchange.answer(reply));
        exchange.promise->finish();
        // Its reply is let go from within its own handler, which it allows.
        std::erase_if(exchanges_, [done = &exchange](const std::unique_ptr<Exchange>& held) { return held.get() == done; });
    };
    exchange.reply = network_->get(feedRequest(url, limit), std::move(handlers));
    // Moving the pointer into the list leaves the Exchange at its address, which the handlers hold
    // by reference.
    exchanges_.push_back(std::move(made));
    return future;
}
