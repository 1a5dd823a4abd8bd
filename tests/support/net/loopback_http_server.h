#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

// One request as the server read it off the wire: the request line and the
// header lines byte for byte as sent (without their CR LF), and the body with
// any chunked framing removed.
struct RecordedRequest {
    QByteArray requestLine;
    QList<QByteArray> headerLines;
    QByteArray body;

    QByteArray method() const;
    QByteArray target() const;
    // The first header of that name, compared without regard to case; empty
    // when the request had none.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// What the server answers one request with.
struct ScriptedReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Waits this long before answering.
    std::chrono::milliseconds delay{0};
    // Answers only once `release()` has been called (after any delay).
    bool hold = false;
    // Closes the connection instead of answering.
    bool closeWithoutAnswer = false;

    static ScriptedReply json(QByteArray body, int status = 200);
    static ScriptedReply redirect(const QUrl& location, int status = 302);
};

// An HTTP/1.1 server on 127.0.0.1, on a port the system picks, for tests of
// code that talks to a web service. It lives on a thread of its own, so a test
// may block the main thread on a future while the server answers. A request
// for a target given its own reply gets that; the others are answered from a
// script, in order, and once it is used up by the default reply (200, empty).
// Every request is recorded. Nothing here reaches another host.
class LoopbackHttpServer final {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const { return port_; }
    // http://127.0.0.1:<port> with the path given ("" for the bare base).
    QUrl url(const QString& path = {}) const;

    // Any thread.
    void enqueue(ScriptedReply reply);
    void setDefaultReply(ScriptedReply reply);
    // Every request for `target` ("/path?query" as sent) gets this reply,
    // ahead of the script, whichever order requests arrive in.
    void setReplyFor(const QByteArray& target, ScriptedReply reply);
    // Lets every held reply, and any later one, go.
    void release();

    QList<RecordedRequest> requests() const;
    qsizetype requestCount() const;
    // Runs the caller's event loop until that many requests have been read
    // whole, or the time is up.
    bool waitForRequests(qsizetype count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    class Worker;
    friend class Worker;

    ScriptedReply nextReply(const RecordedRequest& request);
    void record(RecordedRequest request);
    bool released() const;

    mutable QMutex mutex_;
    std::deque<ScriptedReply> script_;
    ScriptedReply defaultReply_;
    QList<QPair<QByteArray, ScriptedReply>> repliesByTarget_;
    QList<RecordedRequest> requests_;
    bool released_ = false;

    QThread thread_;
    Worker* worker_ = nullptr;  // owned by the thread: deleted on its finish
    quint16 port_ = 0;
};
