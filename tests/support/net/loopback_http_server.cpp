/*
 * Answers HTTP requests from a worker on a thread of its own, while the test's thread fills in
 * replies and reads back what arrived. Bytes gather per socket until a whole request can be cut
 * off; it is recorded, a reply is picked, and timers carry that reply through its delay and hold
 * before it is written. The replies, the recorded requests and the release flag are shared by both
 * threads, so they are touched only under the mutex. The port is set before the constructor
 * returns.
 */
#include "support/net/loopback_http_server.h"

#include "support/spin_until.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace {

// `release()` only sets a flag; a held answer looks for it at this pace, so it may leave some 10
// ms after the call.
constexpr auto pollInterval = std::chrono::milliseconds(10);

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Takes a chunked body off the front of `buffer`; nullopt while incomplete.
std::optional<QByteArray> takeChunkedBody(QByteArray& buffer) {
    // Only `at` moves until the end is found, so a nullopt leaves `buffer` whole for the next try.
    // For "4\r\nWiki\r\n0\r\n\r\n", `at` goes to 3, four bytes are taken, `at` goes on to 9 and
    // 12, and 14 bytes are removed.
    QByteArray body;
    qsizetype at = 0;
    for (;;) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", at);
        if (lineEnd < 0) return std::nullopt;
        bool ok = false;
        // Sizes are hexadecimal, and whatever follows a ';' is dropped: "1a;x=y" gives 26.
        const qsizetype size = buffer.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok) throw std::runtime_error("bad chunk size");
        at = lineEnd + 2;
        if (size == 0) {
            const qsizetype trailerEnd = buffer.indexOf("\r\n", at);
            if (trailerEnd < 0) return std::nullopt;
            buffer.remove(0, trailerEnd + 2);
            return body;
        }
        // The 2 is the CR LF behind the chunk's data, which must have arrived as well.
        if (buffer.size() < at + size + 2) return std::nullopt;
        body += buffer.mid(at, size);
        at += size + 2;
    }
}

}  // namespace

QByteArray RecordedRequest::method() const { return requestLine.split(' ').value(0); }

QByteArray RecordedRequest::target() const { return requestLine.split(' ').value(1); }

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const {
    for (const QByteArray& line : headerLines) {
        // Cut at the first colon, so "Host: localhost:80" gives "localhost:80".
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        if (line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) return line.mid(colon + 1).trimmed();
    }
    return std::nullopt;
}

ScriptedReply ScriptedReply::json(QByteArray body, int status) {
    ScriptedReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = std::move(body);
    return reply;
}

ScriptedReply ScriptedReply::redirect(const QUrl& location, int status) {
    ScriptedReply reply;
    reply.status = status;
    reply.headers = {{"Location", location.toEncoded()}};
    return reply;
}

// Lives on the server's thread: accepts connections and answers one request
// at a time on each.
class LoopbackHttpServer::Worker final : public QObject {
public:
    explicit Worker(LoopbackHttpServer& owner) : owner_(owner) {}

    // Must run on the worker's thread, whose event loop then drives the sockets. A result of 0
    // means failure.
    quint16 listen() {
        if (!server_.listen(QHostAddress::LocalHost, 0)) return 0;
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return server_.serverPort();
    }

private:
    void serve(QTcpSocket* socket) {
        // While an answer is pending, new bytes stay in the socket, so answers leave in the order
        // of their requests; `answer()` comes back for them.
        if (socket->property("busy").toBool()) return;
        // Bytes left from earlier reads are kept as a property of the socket, so each connection
        // has its own and they vanish with it.
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        std::optional<RecordedRequest> request;
        try {
            request = takeRequest(buffer);
        } catch (const std::runtime_error&) {
            socket->abort();
            return;
        }
        socket->setProperty("buffer", buffer);
        if (!request) return;
        // Recorded before a reply is chosen, so a test can wait for a request whose answer is held
        // or never sent.
        owner_.record(*request);
        socket->setProperty("busy", true);
        const ScriptedReply reply = owner_.nextReply(*request);
        // The client may hang up during the delay and the socket be deleted; the QPointer is then
        // null and `answer()` stops.
        QTimer::singleShot(reply.delay, this, [this, socket = QPointer<QTcpSocket>(socket), reply] { answer(socket, reply); });
    }

    void answer(const QPointer<QTcpSocket>& socket, const ScriptedReply& reply) {
        if (!socket) return;
        if (reply.hold && !owner_.released()) {
            QTimer::singleShot(pollInterval, this, [this, socket, reply] { answer(socket, reply); });
            return;
        }
        // Comes after the delay and the hold, so a script can also keep a connection waiting and
        // then drop it.
        if (reply.closeWithoutAnswer) {
            socket->abort();
            return;
        }
        QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers) bytes += name + ": " + value + "\r\n";
        // The length tells the client where the body ends, since the connection stays open for a
        // next request.
        bytes += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
        socket->write(bytes);
        socket->setProperty("busy", false);
        // Bytes that came in while busy may bring no further readyRead, so the next request is
        // started from here.
        if (socket->bytesAvailable() > 0 || !socket->property("buffer").toByteArray().isEmpty()) {
            QTimer::singleShot(0, this, [this, socket] {
                if (socket) serve(socket);
            });
        }
    }

    // Takes one whole request off the front of `buffer`; nullopt while it is
    // still arriving.
    static std::optional<RecordedRequest> takeRequest(QByteArray& buffer) {
        // `buffer` is changed only when a whole request is returned; until then each call parses
        // from its front again.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return std::nullopt;
        QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        for (QByteArray& line : lines) {
            if (line.endsWith('\r')) line.chop(1);
        }
        RecordedRequest request;
        request.requestLine = lines.takeFirst();
        request.headerLines = lines;
        QByteArray rest = buffer.mid(headEnd + 4);
        // Chunked framing is looked for first, and a content length beside it is then ignored.
        if (request.header("transfer-encoding").value_or(QByteArray()).toLower() == "chunked") {
            std::optional<QByteArray> body = takeChunkedBody(rest);
            if (!body) return std::nullopt;
            request.body = *body;
            buffer = rest;
            return request;
        }
        // Without a length the request ends at the blank line. With a length of 5, "helloGET /"
        // gives the body "hello" and leaves "GET /" for the next request.
        const qsizetype length = request.header("content-length").value_or("0").toLongLong();
        if (rest.size() < length) return std::nullopt;
        request.body = rest.left(length);
        buffer = rest.mid(length);
        return request;
    }

    LoopbackHttpServer& owner_;
    // Being a child of the worker, the server moves along with it in `moveToThread()`.
    QTcpServer server_{this};
};

LoopbackHttpServer::LoopbackHttpServer() {
    thread_.setObjectName(QStringLiteral("test.loopback.http"));
    worker_ = new Worker(*this);  // deleted by the thread's finish, below
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    // Blocks until the worker has listened, so `port_` can be read without the lock afterwards.
    // The thread must be running by now, or this would wait forever.
    QMetaObject::invokeMethod(worker_, [this] { port_ = worker_->listen(); }, Qt::BlockingQueuedConnection);
    if (port_ == 0) throw std::runtime_error("the loopback server could not listen");
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The thread has to end before the members go: the worker uses them, and a QThread must not be
    // destroyed while it runs.
    thread_.quit();
    thread_.wait();
}

QUrl LoopbackHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

void LoopbackHttpServer::enqueue(ScriptedReply reply) {
    const QMutexLocker lock(&mutex_);
    script_.push_back(std::move(reply));
}

void LoopbackHttpServer::setDefaultReply(ScriptedReply reply) {
    const QMutexLocker lock(&mutex_);
    defaultReply_ = std::move(reply);
}

void LoopbackHttpServer::setReplyFor(const QByteArray& target, ScriptedReply reply) {
    const QMutexLocker lock(&mutex_);
    repliesByTarget_.append({target, std::move(reply)});
}

void LoopbackHttpServer::release() {
    const QMutexLocker lock(&mutex_);
    released_ = true;
}

QList<RecordedRequest> LoopbackHttpServer::requests() const {
    const QMutexLocker lock(&mutex_);
    return requests_;
}

qsizetype LoopbackHttpServer::requestCount() const {
    const QMutexLocker lock(&mutex_);
    return requests_.size();
}

// The lock is taken anew for each look, so the worker can record in between.
bool LoopbackHttpServer::waitForRequests(qsizetype count, std::chrono::milliseconds limit) const {
    return spinUntil([&] { return requestCount() >= count; }, limit);
}

ScriptedReply LoopbackHttpServer::nextReply(const RecordedRequest& request) {
    const QMutexLocker lock(&mutex_);
    // The first entry for a target wins. It is copied, not used up, and leaves the script where it
    // was.
    for (const auto& [target, reply] : repliesByTarget_)
        if (target == request.target()) return reply;
    if (script_.empty()) return defaultReply_;
    ScriptedReply reply = std::move(script_.front());
    script_.pop_front();
    return reply;
}

void LoopbackHttpServer::record(RecordedRequest request) {
    const QMutexLocker lock(&mutex_);
    requests_.push_back(std::move(request));
}

bool LoopbackHttpServer::released() const {
    const QMutexLocker lock(&mutex_);
    return released_;
}
