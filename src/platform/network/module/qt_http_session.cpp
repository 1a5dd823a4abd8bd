// The HTTP seam over Qt Network, built as liborlune_network.so: the only code
// of the application that links Qt Network.
#include "platform/network/http_session.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

namespace {

QNetworkRequest networkRequest(const HttpRequest& request) {
    QNetworkRequest made(request.url);
    // Redirects are ours to follow (QtHttpReply::redirect): each is put to
    // the caller before anything connects to where it leads.
    made.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (request.stallLimit.count() > 0) made.setTransferTimeout(int(request.stallLimit.count()));
    made.setAttribute(QNetworkRequest::Http2AllowedAttribute, request.http2);
    if (request.keepsNoState) {
        made.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        made.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        made.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    for (const auto& [name, value] : request.headers) made.setRawHeader(name, value);
    return made;
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

class QtHttpReply final : public HttpReply {
public:
    // A GET, whose redirects the handlers may follow, or a POST, whose
    // redirect is its answer.
    QtHttpReply(QNetworkAccessManager& network, HttpRequest request, const QByteArray* postBody, Handlers handlers)
        : network_(network), request_(std::move(request)), handlers_(std::move(handlers)),
          redirectsLeft_(request_.mostRedirects) {
        if (!postBody) {
            attach(network_.get(networkRequest(request_)));
            return;
        }
        handlers_.mayRedirect = nullptr;
        attach(network_.post(networkRequest(request_), *postBody));
    }

    ~QtHttpReply() override { detach(); }

    std::optional<int> status() const override {
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return std::nullopt;
        return status.toInt();
    }

    std::optional<qint64> announcedLength() const override {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid()) return std::nullopt;
        return length.toLongLong();
    }

    qint64 bytesAvailable() const override { return reply_->bytesAvailable(); }
    QByteArray readAll() override { return reply_->readAll(); }

    std::expected<void, HttpError> outcome() const override {
        if (tooManyRedirects_) return std::unexpected(HttpError::transport(QStringLiteral("Too many redirects.")));
        const QNetworkReply::NetworkError error = reply_->error();
        if (error == QNetworkReply::NoError) return {};
        // Below the first content error lie the connection's and the proxy's.
        if (error < QNetworkReply::ContentAccessDenied) return std::unexpected(HttpError::transport(reply_->errorString()));
        return std::unexpected(HttpError::answer(reply_->errorString()));
    }

    void abort() override { reply_->abort(); }

private:
    void attach(QNetworkReply* reply) {
        reply_ = reply;
        if (request_.readAhead > 0) holdBack(request_.readAhead);
        // Each handler is called through a copy: it may let this reply go,
        // and its handlers with it.
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, &receiver_, [this] { answered(); });
        QObject::connect(reply_, &QNetworkReply::readyRead, &receiver_, [this] {
            if (const auto handler = handlers_.readyRead) handler(*this);
        });
        QObject::connect(reply_, &QNetworkReply::finished, &receiver_, [this] {
            if (const auto handler = handlers_.finished) handler(*this);
        });
    }

    // Bounds what Qt's network thread reads ahead of our reader, so that a
    // reply cut off at a size cap ends with the network thread waiting, not
    // still draining the socket. Qt hands the bound to that thread only once
    // the request is under way there; a GET is by now, a POST only on the
    // next turn of this thread's event loop (a bound given before reaches
    // nothing, and the network thread then reads as fast as the server
    // sends). So it is given now, for the reply's own buffer and a GET, and
    // again on the next turn, queued right behind the POST's start and
    // reaching the network thread before its first read.
    void holdBack(qint64 readAhead) {
        reply_->setReadBufferSize(readAhead);
        QMetaObject::invokeMethod(
            reply_, [reply = reply_.data(), readAhead] { reply->setReadBufferSize(readAhead); }, Qt::QueuedConnection);
    }

    // Lets the network reply go without a word to our handlers; its own
    // connections carry the abort to the network's thread, which then
    // closes the connection.
    void detach() {
        if (!reply_) return;  // its manager went first
        QObject::disconnect(reply_, nullptr, &receiver_, nullptr);
        if (reply_->isRunning()) reply_->abort();
        reply_->deleteLater();
        reply_.clear();
    }

    void answered() {
        const std::optional<int> code = status();
        if (handlers_.mayRedirect && code && isRedirect(*code) && reply_->hasRawHeader("Location")) {
            redirect(request_.url.resolved(QUrl::fromEncoded(reply_->rawHeader("Location"), QUrl::StrictMode)));
            return;
        }
        if (const auto handler = handlers_.headersArrived) handler(*this);
    }

    // Asks before anything connects to `to`; the redirect's own body is
    // never read.
    void redirect(const QUrl& to) {
        if (redirectsLeft_ <= 0) {
            tooManyRedirects_ = true;
            reply_->abort();  // ends it here, `finished` first
            return;
        }
        if (const auto mayRedirect = handlers_.mayRedirect; !to.isValid() || !mayRedirect(request_.url, to)) {
            reply_->abort();
            return;
        }
        --redirectsLeft_;
        detach();
        request_.url = to;
        attach(network_.get(networkRequest(request_)));
    }

    QNetworkAccessManager& network_;
    // As sent last: its address is the one whose answer is awaited.
    HttpRequest request_;
    Handlers handlers_;
    int redirectsLeft_;
    bool tooManyRedirects_ = false;
    QPointer<QNetworkReply> reply_;
    // The receiver of our connections to the reply, so that they go with us.
    QObject receiver_;
};

class QtHttpSession final : public HttpSession {
public:
    QtHttpSession() { network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy); }

    std::unique_ptr<HttpReply> get(const HttpRequest& request, HttpReply::Handlers handlers) override {
        return std::make_unique<QtHttpReply>(network_, request, nullptr, std::move(handlers));
    }

    std::unique_ptr<HttpReply> post(const HttpRequest& request, const QByteArray& body,
                                    HttpReply::Handlers handlers) override {
        return std::make_unique<QtHttpReply>(network_, request, &body, std::move(handlers));
    }

private:
    QNetworkAccessManager network_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HttpSession* orlune_network_session() { return new QtHttpSession; }
