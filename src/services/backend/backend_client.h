#pragma once

#include "services/backend/backend_configuration.h"
#include "services/backend/backend_error.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HttpReply;
class HttpSession;

// The one client of the application's backend: three operations, each one
// POST sent once, its reply read into a text or a BackendError. Nothing is
// kept between calls, cached, queued or retried; several may be in flight.
// Bodies are built (files read, Base64 made) on Qt's global pool, the
// requests go through one HttpSession on the main thread, opened by the first
// request (Qt Network is not loaded before), and each future finishes there. The base address and token come from
// BackendConfiguration, read on first use and kept; a refused one is logged
// at each read ("com.renholt.tamsel.backend") and every call then fails with
// notConfigured, sending nothing, until setUp() finds the file mended. The token is never logged or shown.
// Redirects are not followed (a 3xx is the reply) and HTTP/2 is off, so the
// header names go out in the case written here. A reply is short JSON: one
// that announces more than kMostReplyBytes, or brings more, is cut off as a
// transport failure, and so is a request still unfinished at its deadline,
// however steadily the backend trickles. Main thread.
class BackendClient final : public QObject {
    Q_OBJECT

public:
    using Result = std::expected<QString, BackendError>;

    // How long a request may go without a byte moving either way.
    static constexpr std::chrono::seconds kTranscriptionTimeout{180};
    static constexpr std::chrono::seconds kTitleTimeout{90};
    static constexpr std::chrono::seconds kFeedbackTimeout{60};
    // How long a request may take in all, from sending to the reply's end.
    static constexpr std::chrono::minutes kTranscriptionDeadline{10};
    static constexpr std::chrono::minutes kTitleDeadline{3};
    static constexpr std::chrono::minutes kFeedbackDeadline{5};
    // The most bytes a reply may bring.
    static constexpr qint64 kMostReplyBytes = qint64(4) << 20;

    explicit BackendClient(QObject* parent = nullptr);
    // With a session of the caller's (tests watch what it is asked).
    explicit BackendClient(std::unique_ptr<HttpSession> network, QObject* parent = nullptr);
    // With the overall deadlines of the caller's (tests of a trickling backend).
    struct Deadlines {
        std::chrono::milliseconds transcription = kTranscriptionDeadline;
        std::chrono::milliseconds title = kTitleDeadline;
        std::chrono::milliseconds feedback = kFeedbackDeadline;
    };
    void setDeadlines(const Deadlines& deadlines) { deadlines_ = deadlines; }
    ~BackendClient() override;

    // Whether the backend is set up on this computer; the refusal, naming
    // the file and the reason, when not. Every call fails with that refusal,
    // sending nothing. A file missing or refused at the last read is read
    // again (the sheets ask as they open), so a user who mends it need not
    // restart; one read well is kept.
    std::expected<void, BackendError> setUp();

    // Sends the M4A file at `file` to "v1/transcribe"; the transcript as the
    // backend sent it (possibly empty). A file that cannot be read is
    // unreadableFile, and nothing is sent.
    QFuture<Result> transcribe(const QString& file);
    // Asks "v1/ai" for a short name for a clip from its transcript; the name,
    // trimmed. Every status but 200 is malformed.
    QFuture<Result> suggestTitle(const QString& transcript);
    // Sends a problem report to "v1/feedback"; the identifier the backend
    // gave it. An attachment that cannot be read is left out.
    QFuture<Result> submitFeedback(const QString& name, const QString& email, const QString& issue,
                                   const std::optional<QString>& attachment, const QString& appVersion,
                                   const QString& system);

private:
    // One request: where it goes, how its headers are written, and how its
    // reply is read.
    struct Call {
        QString path;
        std::chrono::milliseconds timeout;
        std::chrono::milliseconds deadline;
        bool capitalisedHeaders = false;
        QByteArray contentType;
        std::function<Result(int status, const QByteArray& body)> read;
    };
    using Body = std::expected<QByteArray, BackendError>;
    // One request in flight: its reply, what came of it so far, its deadline.
    struct Exchange;

    const std::expected<BackendConfiguration, BackendError>& configuration();
    // Sends `call` with the body `build` makes on the global pool.
    QFuture<Result> post(Call call, std::function<Body()> build);
    void send(const BackendConfiguration& configuration, const Call& call, const QByteArray& body,
              const std::shared_ptr<QPromise<Result>>& promise);
    void finish(Exchange& exchange, HttpReply& reply);

    // Opened by the first request; outlives every exchange.
    std::unique_ptr<HttpSession> network_;
    std::vector<std::unique_ptr<Exchange>> exchanges_;
    std::optional<std::expected<BackendConfiguration, BackendError>> configuration_;
    Deadlines deadlines_;
};
