/*
 * Sends the three backend operations as single POSTs and turns each reply into a text or an error.
 * Each operation describes its request in a Call and hands post() a function that builds the body
 * on the global pool. Back on the main thread, send() starts the request and keeps its state in an
 * Exchange, which the reply's handlers and the deadline timer share. finish() settles the caller's
 * future, and the Exchange is removed on a later turn of the event loop.
 */
#include "services/backend/backend_client.h"

#include "core/when_ready.h"
#include "platform/files/file_ops.h"
#include "platform/network/http_session.h"
#include "platform/system/main_thread.h"
#include "services/backend/backend_requests.h"

#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

Q_LOGGING_CATEGORY(lcProxy, "com.renholt.tamsel.proxy")
Q_LOGGING_CATEGORY(lcBackendSetup, "com.renholt.tamsel.backend")

namespace {

using Result = BackendClient::Result;

// Lets a failure known before anything is sent reach the caller through the same kind of future as
// a real reply.
QFuture<Result> finished(Result result) {
    QPromise<Result> promise;
    promise.start();
    promise.addResult(std::move(result));
    promise.finish();
    return promise.future();
}

// Runs on a pool thread, so it touches nothing of the client; a file error becomes unreadableFile
// with its description.
std::expected<QByteArray, BackendError> readWhole(const QString& path) {
    auto content = FileOps::readWhole(path);
    if (!content) return std::unexpected(BackendError::unreadableFile(content.error().errorDescription()));
    return std::move(*content);
}

// What the network thread may read ahead of the reply's reader.
constexpr qint64 kReadAhead = qint64(256) << 10;

// The shift turns bytes into MiB: 4194304 >> 20 is 4.
BackendError oversized() {
    return BackendError::transport(
        QStringLiteral("The server's reply is larger than %1 MiB.").arg(BackendClient::kMostReplyBytes >> 20));
}

BackendError overdue() { return BackendError::transport(QStringLiteral("The server did not finish its reply in time.")); }

}  // namespace

// Lives on the heap because the handlers and the timer hold references to it. When exchanges_
// grows, only the owning pointers move and the object keeps its address.
struct BackendClient::Exchange {
    std::shared_ptr<QPromise<Result>> promise;
    std::function<Result(int status, const QByteArray& body)> read;
    QByteArray received;
    // Why the reply was cut off, once it was.
    std::optional<BackendError> refusal;
    QTimer deadline;
    // Last, so that it goes first and no handler of it sees the rest gone.
    std::unique_ptr<HttpReply> reply;

    // Cuts the reply off; its end follows at once.
    void refuse(HttpReply& cut, const BackendError& why) {
        // The first reason stands; a later one, such as the deadline after an oversized reply, is
        // ignored.
        if (refusal) return;
        // Set before the abort, because finish() may run from inside it and looks here for the
        // reason.
        refusal = why;
        cut.abort();
    }

    // Takes what has come, so that the network thread holds back at most
    // kReadAhead and a reply over the cap is seen at once.
    void take(HttpReply& from) {
        // After a refusal the remaining bytes are of no use, and received stays as it was.
        if (refusal) return;
        // Counted before anything is copied, so received never grows past the cap. With 4194200
        // bytes held and 200 more waiting, the sum of 4194400 exceeds 4194304 and the reply is
        // refused; a reply of exactly 4194304 bytes still passes.
        if (received.size() + from.bytesAvailable() > kMostReplyBytes) {
            refuse(from, oversized());
            return;
        }
        received.append(from.readAll());
    }
};

BackendClient::BackendClient(QObject* parent) : QObject(parent) {}

BackendClient::BackendClient(std::unique_ptr<HttpSession> network, QObject* parent)
    : QObject(parent), network_(std::move(network)) {}

BackendClient::~BackendClient() = default;

// Loads at the first call and keeps the outcome, good or bad. The reference points into
// configuration_, so one to a refusal must not be held across setUp(), which resets it.
const std::expected<BackendConfiguration, BackendError>& BackendClient::configuration() {
    if (!configuration_) {
        configuration_ = BackendConfiguration::load();
        if (!*configuration_)
            qCWarning(lcBackendSetup).noquote() << "The backend is not set up:" << configuration_->error().detail();
    }
    return *configuration_;
}

std::expected<void, BackendError> BackendClient::setUp() {
    assertMainThread();
    // Only a refusal is read again: a request under way holds on to the
    // configuration it was sent with, which is kept.
    if (configuration_ && !*configuration_) configuration_.reset();
    const auto& configured = configuration();
    if (!configured) return std::unexpected(configured.error());
    return {};
}

QFuture<Result> BackendClient::transcribe(const QString& file) {
    assertMainThread();
    // Made here because the same boundary has to appear in the content type and between the parts
    // of the body.
    const QByteArray boundary = BackendRequests::newBoundary();
    Call call{QStringLiteral("v1/transcribe"), kTranscriptionTimeout, deadlines_.transcription, false,
              "multipart/form-data; boundary=" + boundary, &BackendRequests::readTranscription};
    // The path and boundary are captured by value, since this runs on a pool thread after
    // transcribe() may have returned.
    return post(std::move(call), [file, boundary]() -> Body {
        auto audio = readWhole(file);
        if (!audio) return std::unexpected(audio.error());
        return BackendRequests::transcriptionBody(boundary, *audio);
    });
}

QFuture<Result> BackendClient::suggestTitle(const QString& transcript) {
    assertMainThread();
    Call call{QStringLiteral("v1/ai"), kTitleTimeout, deadlines_.title, false, "application/json",
              &BackendRequests::readTitle};
    return post(std::move(call), [transcript]() -> Body { return BackendRequests::titleBody(transcript); });
}

QFuture<Result> BackendClient::submitFeedback(const QString& name, const QString& email, const QString& issue,
                                              const std::optional<QString>& attachment, const QString& appVersion,
                                              const QString& system) {
    assertMainThread();
    Call call{QStringLiteral("v1/feedback"), kFeedbackTimeout, deadlines_.feedback, true, "application/json",
              [](int status, const QByteArray& body) {
                  Result result = BackendRequests::readFeedback(status, body);
                  if (result) qCInfo(lcProxy) << "Feedback sent";
                  return result;
              }};
    BackendRequests::Feedback feedback{name, email, issue, appVersion, system, std::nullopt};
    return post(std::move(call), [feedback = std::move(feedback), attachment]() mutable -> Body {
        // An attachment that went missing leaves the report without it.
        if (attachment) {
            // The lambda is mutable so that the picture can be moved into its own copy of the
            // report.
            if (auto picture = readWhole(*attachment)) feedback.screenshot = std::move(*picture);
        }
        return BackendRequests::feedbackBody(feedback);
    });
}

// Must be called on the main thread. Two promises are chained: one carries the body from the pool
// back here, the other is the caller's and is settled on a failed body or at the end of the
// request.
QFuture<Result> BackendClient::post(Call call, std::function<Body()> build) {
    const auto& configured = configuration();
    // Checked before the body is built, so a backend that is not set up costs no file reading.
    if (!configured) return finished(std::unexpected(configured.error()));

    // QPromise cannot be copied, so the pool task shares ownership of it.
    auto built = std::make_shared<QPromise<Body>>();
    built->start();
    QFuture<Body> body = built->future();
    QThreadPool::globalInstance()->start([built, build = std::move(build)] {
        built->addResult(build());
        built->finish();
    });

    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    whenReady(body, this, [this, call = std::move(call), promise](const Body& made) {
        // Known to be good since the check on entry, and setUp() drops only a refusal, so it can
        // be dereferenced below.
        const auto& configured = configuration();
        if (!made) {
            promise->addResult(std::unexpected(made.error()));
            promise->finish();
            return;
        }
        send(*configured, call, *made, promise);
    });
    return future;
}

void BackendClient::send(const BackendConfiguration& configuration, const Call& call, const QByteArray& body,
                         const std::shared_ptr<QPromise<Result>>& promise) {
    // A session that fails to open is not remembered: this call fails and the next one tries
    // again.
    if (!network_) {
        auto opened = HttpSession::open();
        if (!opened) {
            promise->addResult(std::unexpected(BackendError::transport(opened.error().errorDescription())));
            promise->finish();
            return;
        }
        network_ = std::move(*opened);
    }
    HttpRequest request;
    request.url = configuration.endpoint(call.path);
    // Limits only the time without progress. The total time is limited by the exchange's own
    // timer, started below.
    request.stallLimit = call.timeout;
    // HTTP/2 would send every header name in lower case.
    request.http2 = false;
    request.headers = {
        {call.capitalisedHeaders ? "Authorization" : "authorization", "Bearer " + configuration.token},
        {call.capitalisedHeaders ? "Content-Type" : "content-type", call.contentType},
    };
    request.readAhead = kReadAhead;

    auto made = std::make_unique<Exchange>();
    Exchange& exchange = *made;
    exchange.promise = promise;
    exchange.read = call.read;
    // No redirect handler: a redirect could carry the token, the sound or a
    // report to another host, so it is the reply.
    HttpReply::Handlers handlers;
    handlers.headersArrived = [&exchange](HttpReply& reply) {
        // A length that was not announced counts as 0 and passes here; take() then applies the cap
        // to the bytes as they arrive.
        if (reply.announcedLength().value_or(0) > kMostReplyBytes) exchange.refuse(reply, oversized());
    };
    // The handlers use the reply they are given, as exchange.reply is not assigned until post()
    // has returned.
    handlers.readyRead = [&exchange](HttpReply& reply) { exchange.take(reply); };
    handlers.finished = [this, &exchange](HttpReply& reply) { finish(exchange, reply); };
    exchange.reply = network_->post(request, body, std::move(handlers));
    exchange.deadline.setSingleShot(true);
    connect(&exchange.deadline, &QTimer::timeout, this, [&exchange] { exchange.refuse(*exchange.reply, overdue()); });
    // Starts after the request is handed over, so the time spent building the body does not count.
    exchange.deadline.start(call.deadline);
    // Moves the owning pointer only; the references captured above still point to the same
    // Exchange.
    exchanges_.push_back(std::move(made));
}

void BackendClient::finish(Exchange& exchange, HttpReply& reply) {
    // Collects the last bytes before the refusal is examined, as they may be the ones that exceed
    // the cap.
    exchange.take(reply);
    // Stopped at once, so the deadline cannot fire for an exchange that is already over but not
    // yet removed.
    exchange.deadline.stop();
    Result result;
    const std::expected<void, HttpError> outcome = reply.outcome();
    // A refusal comes first, since the abort it caused may itself look like a transport failure.
    // An error of another kind does not settle the matter: if there is a status, the call's own
    // reader judges it together with the body. With no status the reply is malformed.
    if (exchange.refusal)
        result = std::unexpected(*exchange.refusal);
    else if (!outcome && outcome.error().kind() == HttpError::Kind::transport)
        result = std::unexpected(BackendError::transport(outcome.error().errorDescription()));
    else if (const std::optional<int> status = reply.status())
        result = exchange.read(*status, exchange.received);
    else
        result = std::unexpected(BackendError::malformed());
    exchange.promise->addResult(std::move(result));
    exchange.promise->finish();
    // Let go on the next turn: this runs inside the exchange's own reply, or
    // its timer.
    QMetaObject::invokeMethod(
        this,
        [this, done = &exchange] {
            // The captured pointer is only compared as an address. Erasing the entry destroys the
            // timer and the reply with it.
            std::erase_if(exchanges_, [done](const std::unique_ptr<Exchange>& held) { return held.get() == done; });
        },
        Qt::QueuedConnection);
}
