/*
 * Sends requests to the backend and hands each result back as a future. transcribe, suggestTitle
 * and submitFeedback each pack the path, time limit, header style and reply reader into a Call and
 * pass it to post with a function that builds the body. post runs that function on the global
 * thread pool, since it may read whole files, and goes on through whenReady to send, which
 * completes the promise when the reply finishes. Expected failures travel as BackendError values
 * inside the future.
 */
#include "services/backend_client.h"

#include "core/main_thread.h"
#include "core/when_ready.h"
#include "platform/files/file_ops.h"
#include "services/backend_requests.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcProxy, "com.renholt.tamsel.proxy")
Q_LOGGING_CATEGORY(lcBackendSetup, "com.renholt.tamsel.backend")

namespace {

using Result = BackendClient::Result;

// Makes a future that is already complete, for an outcome known without a request.
QFuture<Result> finished(Result result) {
    QPromise<Result> promise;
    promise.start();
    promise.addResult(std::move(result));
    promise.finish();
    return promise.future();
}

std::expected<QByteArray, BackendError> readWhole(const QString& path) {
    auto content = FileOps::readWhole(path);
    if (!content) return std::unexpected(BackendError::unreadableFile(content.error().errorDescription()));
    return std::move(*content);
}

// Errors of the network below HTTP (connection, time-out, TLS, proxy): there
// is no reply to read.
bool transportFailure(QNetworkReply::NetworkError error) {
    // Relies on the order of Qt's error codes: those for connection and proxy come before
    // ContentAccessDenied, those for HTTP statuses from there on. A 404 is therefore no transport
    // failure and goes to the reader with its status.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

}  // namespace

BackendClient::BackendClient(QObject* parent) : BackendClient(std::make_unique<QNetworkAccessManager>(), parent) {}

BackendClient::BackendClient(std::unique_ptr<QNetworkAccessManager> network, QObject* parent)
    : QObject(parent), network_(std::move(network)) {
    // A redirect could carry the token, the sound or a report to another host.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

BackendClient::~BackendClient() = default;

const std::expected<BackendConfiguration, BackendError>& BackendClient::configuration() {
    // The outer optional tells whether loading was tried, the inner expected whether it worked. A
    // refusal is kept too, so the warning is not repeated on each call and a file corrected later
    // is not picked up here.
    if (!configuration_) {
        configuration_ = BackendConfiguration::load();
        if (!*configuration_)
            qCWarning(lcBackendSetup).noquote() << "The backend is not set up:" << configuration_->error().detail();
    }
    return *configuration_;
}

// Brings the loading forward, so that a caller can learn of a refusal before making a request.
std::expected<void, BackendError> BackendClient::setUp() {
    assertMainThread();
    const auto& configured = configuration();
    if (!configured) return std::unexpected(configured.error());
    return {};
}

QFuture<Result> BackendClient::transcribe(const QString& file) {
    assertMainThread();
    // The same boundary is needed in the content type now and in the body later, so the function
    // below takes its own copy.
    const QByteArray boundary = BackendRequests::newBoundary();
    Call call{QStringLiteral("v1/transcribe"), kTranscriptionTimeout, false,
              "multipart/form-data; boundary=" + boundary, &BackendRequests::readTranscription};
    return post(std::move(call), [file, boundary]() -> Body {
        // The file is read after transcribe may have returned, so it must stay in place until
        // then.
        auto audio = readWhole(file);
        if (!audio) return std::unexpected(audio.error());
        return BackendRequests::transcriptionBody(boundary, *audio);
    });
}

QFuture<Result> BackendClient::suggestTitle(const QString& transcript) {
    assertMainThread();
    Call call{QStringLiteral("v1/ai"), kTitleTimeout, false, "application/json", &BackendRequests::readTitle};
    return post(std::move(call), [transcript]() -> Body { return BackendRequests::titleBody(transcript); });
}

QFuture<Result> BackendClient::submitFeedback(const QString& name, const QString& email, const QString& issue,
                                              const std::optional<QString>& attachment, const QString& appVersion,
                                              const QString& system) {
    assertMainThread();
    Call call{QStringLiteral("v1/feedback"), kFeedbackTimeout, true, "application/json",
              [](int status, const QByteArray& body) {
                  // Wraps the plain reader so that only an accepted report is logged, without any
                  // of its content.
                  Result result = BackendRequests::readFeedback(status, body);
                  if (result) qCInfo(lcProxy) << "Feedback sent";
                  return result;
              }};
    BackendRequests::Feedback feedback{name, email, issue, appVersion, system, std::nullopt};
    return post(std::move(call), [feedback = std::move(feedback), attachment]() mutable -> Body {
        // An attachment that went missing leaves the report without it.
        if (attachment) {
            // Any read failure is passed over here, whereas in transcribe it ends the call.
            if (auto picture = readWhole(*attachment)) feedback.screenshot = std::move(*picture);
        }
        return BackendRequests::feedbackBody(feedback);
    });
}

QFuture<Result> BackendClient::post(Call call, std::function<Body()> build) {
    const auto& configured = configuration();
    // Checked before the body is built, so that a refused configuration costs no file reading.
    if (!configured) return finished(std::unexpected(configured.error()));

    // QPromise cannot be copied, so the pool's job holds it through a shared pointer.
    auto built = std::make_shared<QPromise<Body>>();
    built->start();
    QFuture<Body> body = built->future();
    QThreadPool::globalInstance()->start([built, build = std::move(build)] {
        built->addResult(build());
        built->finish();
    });

    // The callbacks keep this promise alive. If they are destroyed without having run, QPromise
    // cancels the future, which then has no result.
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    whenReady(body, this, [this, call = std::move(call), promise](const Body& made) {
        // post has already found this kept value usable, which is why it is dereferenced below
        // without a test.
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
    QNetworkRequest request(configuration.endpoint(call.path));
    // Qt counts this limit from the last bytes moved, so a long upload that keeps progressing is
    // not cut off.
    request.setTransferTimeout(int(call.timeout.count()));
    // With the manual policy a redirect arrives as an ordinary reply, and its 3xx status is
    // refused by the readers.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // HTTP/2 would send every header name in lower case.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader(call.capitalisedHeaders ? "Authorization" : "authorization", "Bearer " + configuration.token);
    request.setRawHeader(call.capitalisedHeaders ? "Content-Type" : "content-type", call.contentType);

    QNetworkReply* reply = network_->post(request, body);
    // `read` is copied because `call` is only a reference and may be gone when the reply finishes.
    // With `this` as context, the function no longer runs once the client is destroyed.
    connect(reply, &QNetworkReply::finished, this, [reply, promise, read = call.read] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        Result result;
        // Tested before the status, because a connection that broke midway may already have
        // delivered one, and its partial body must not be read as a reply.
        if (transportFailure(reply->error()))
            result = std::unexpected(BackendError::transport(reply->errorString()));
        else if (status.isValid())
            result = read(status.toInt(), reply->readAll());
        else
            result = std::unexpected(BackendError::malformed());
        promise->addResult(std::move(result));
        promise->finish();
    });
}
