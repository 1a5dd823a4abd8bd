// What goes over the wire: each request byte for byte as the backend sees it.
#include "platform/files/file_error.h"
#include "services/backend/backend_client.h"
#include "services/backend/backend_requests.h"
#include "support/net/loopback_http_server.h"
#include "support/services/backend_setup.h"
#include "support/spin_until.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using Result = BackendClient::Result;

// Ends one line of the expected form with CR LF. The sound's bytes stay out of it, since they must
// be compared as they are.
QByteArray crlf(const QByteArray& line) { return line + "\r\n"; }

// Each test gets a fresh server, client and folder. The order of work is the same throughout:
// queue the replies, run the client's operation and wait for it, then read back what the server
// recorded.
class BackendWire : public ::testing::Test {
protected:
    // The client member already exists when this runs, so the tests count on it reading the
    // configuration after construction. The server must exist too, because its address goes into
    // the file.
    void SetUp() override { ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url()))); }

    // Brings an asynchronous operation down to a plain result, with 20 seconds to finish. It uses
    // EXPECT because gtest's ASSERT macros need a function that returns void.
    static Result wait(QFuture<Result> future) {
        EXPECT_TRUE(spinUntil([&] { return future.isFinished(); }, std::chrono::seconds(20)));
        // A future that ran out of time or was cancelled holds no result, and asking it for one
        // could block or crash. The caller gets a transport error instead.
        if (future.resultCount() == 0) return std::unexpected(BackendError::transport(QStringLiteral("no result")));
        return future.result();
    }

    // The file is flushed and closed as the local QFile goes out of scope, so the content is on
    // disk by the time the caller has the path. It lives as long as the fixture's folder.
    QString writeFile(const QString& name, const QByteArray& content) const {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Declared ahead of the client and so destroyed after it: the client never outlives the server
    // it talks to.
    LoopbackHttpServer server;
    BackendClient client;
    QTemporaryDir folder;
};

// The multipart form, every line ended by CR LF, around an audio file that
// holds CR LF and NUL bytes of its own; the transcript comes back untouched.
TEST_F(BackendWire, TranscriptionIsTheTwelvePiecesOfTheForm) {
    // The length must be given, or the array would end at the first NUL, after 14 bytes. The
    // written characters come to 3+2+9+2+2+3 = 21, and byte 22 is the literal's own closing NUL.
    // The text inside resembles the start of a boundary, which must not disturb the form.
    const QByteArray audio = QByteArray("m4a\r\n--tamsel-\0\0\r\nend", 22);
    ASSERT_EQ(audio.size(), 22);
    const QString file = writeFile(QStringLiteral("clip sound.m4a"), audio);
    // Replies are used in the order queued: the first has blanks and a line break that must
    // survive, the second has no text at all.
    server.enqueue(ScriptedReply::json(R"({"text":" hi \n"})"));
    server.enqueue(ScriptedReply::json(R"({"text":""})"));

    EXPECT_EQ(wait(client.transcribe(file)), Result(QStringLiteral(" hi \n")));
    EXPECT_EQ(wait(client.transcribe(file)), Result(QString())) << "an empty transcript is the caller's to judge";

    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    const RecordedRequest& request = requests.first();
    EXPECT_EQ(request.requestLine, "POST /v1/transcribe HTTP/1.1");
    // Whole header lines are compared, so the lower-case name is part of what is checked.
    EXPECT_TRUE(request.headerLines.contains("authorization: Bearer T")) << request.headerLines.join('|').constData();
    // The boundary differs from run to run, so it is captured from the header and used to build
    // the expected body. Its 36 characters are 32 hex digits and 4 hyphens; how they are grouped
    // is checked further down.
    const QRegularExpression contentType(QStringLiteral("^content-type: multipart/form-data; boundary=(tamsel-[0-9A-F-]{36})$"));
    QByteArray boundary;
    for (const QByteArray& line : request.headerLines)
        if (const auto match = contentType.match(QString::fromLatin1(line)); match.hasMatch())
            boundary = match.captured(1).toLatin1();
    ASSERT_FALSE(boundary.isEmpty()) << request.headerLines.join('|').constData();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tamsel-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(QString::fromLatin1(boundary))
                    .hasMatch());

    // A bare CR LF after the headers is the blank line that opens a part's content, and the one
    // after the audio closes that content. The file name sent is a fixed one, although the file on
    // disk is called "clip sound.m4a". The last boundary has two extra hyphens, which end the
    // form.
    const QByteArray expected = crlf("--" + boundary) +
                                crlf(R"(content-disposition: form-data; name="file"; filename="audio.m4a")") +
                                crlf("content-type: audio/m4a") + "\r\n" + audio + "\r\n" + crlf("--" + boundary) +
                                crlf(R"(content-disposition: form-data; name="model")") + "\r\n" +
                                crlf("whisper-large-v3") + crlf("--" + boundary) +
                                crlf(R"(content-disposition: form-data; name="response_format")") + "\r\n" +
                                crlf("json") + crlf("--" + boundary + "--");
    EXPECT_EQ(request.body, expected);
    EXPECT_NE(requests.at(1).header("content-type"), request.header("content-type"))
        << "each transcription has a boundary of its own";
}

TEST_F(BackendWire, AnUnreadableSoundFileSendsNothing) {
    // Nothing was written under this name, so opening it fails with ENOENT, whose text the error
    // must carry.
    const Result result = wait(client.transcribe(folder.filePath(QStringLiteral("gone.m4a"))));
    // Has to stop the test on success, since calling error() on an expected that holds a value is
    // undefined.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), BackendError::Kind::unreadableFile);
    EXPECT_EQ(result.error().errorDescription(), FileError::fromErrno(ENOENT).errorDescription());
    EXPECT_EQ(server.requestCount(), 0);
}

// A body that does not parse gives an empty object, so a comparison of its keys or values fails
// without a crash.
QJsonObject bodyOf(const RecordedRequest& request) { return QJsonDocument::fromJson(request.body).object(); }

// Lower-case names, a compact JSON body of exactly three members, and the
// prompt's transcript cut after 2000 user-perceived characters.
TEST_F(BackendWire, TitleRequestAndItsTrimmedName) {
    // Unlike a transcript, a title is trimmed: two leading blanks and the line break go, the blank
    // between the words stays.
    server.enqueue(ScriptedReply::json(R"({"choices":[{"message":{"content":"  Beach Day\n"}}]})"));
    EXPECT_EQ(wait(client.suggestTitle(QStringLiteral("We went to the beach."))), Result(QStringLiteral("Beach Day")));

    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest request = server.requests().first();
    EXPECT_EQ(request.requestLine, "POST /v1/ai HTTP/1.1");
    EXPECT_TRUE(request.headerLines.contains("authorization: Bearer T"));
    EXPECT_TRUE(request.headerLines.contains("content-type: application/json"));
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    // QJsonObject keeps its keys sorted, so writing the parsed body again and comparing bytes pins
    // the order of the members as well as the absence of blanks.
    EXPECT_EQ(document.toJson(QJsonDocument::Compact), request.body) << "serialized compactly";
    const QJsonObject body = document.object();
    // An extra member fails here just as a missing one does.
    EXPECT_EQ(body.keys(), (QStringList{"max_tokens", "messages", "model"}));
    EXPECT_EQ(body.value("model").toString(), "openai/gpt-oss-20b");
    EXPECT_EQ(body.value("max_tokens").toInteger(), 2000);
    const QJsonArray messages = body.value("messages").toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().toObject().keys(), (QStringList{"content", "role"}));
    EXPECT_EQ(messages.first().toObject().value("role").toString(), "user");
    EXPECT_EQ(messages.first().toObject().value("content").toString(),
              "Give a short filename for a video, based on what is said in it. Four words at most, no extension, no "
              "quotes, no punctuation at the end. Reply with the name and nothing else.\n\nTranscript: We went to the "
              "beach.");
}

TEST_F(BackendWire, TitlePromptKeepsTwoThousandCharactersAndWholeEmoji) {
    // Three emoji held together by two zero-width joiners: 2+1+2+1+2 = 8 UTF-16 units, yet one
    // character to the reader.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case {
        QString transcript;
        QString sent;
    };
    // One over the limit loses a letter and exactly 2000 stays whole. In the third case the family
    // is character 2000, so it is kept and "bc" goes, leaving 1999+8 = 2007 units. A cut at 2000
    // units would have split the first emoji's surrogate pair.
    const Case cases[] = {
        {QString(2001, QLatin1Char('a')), QString(2000, QLatin1Char('a'))},
        {QString(2000, QLatin1Char('a')), QString(2000, QLatin1Char('a'))},
        {QString(1999, QLatin1Char('a')) + family + QStringLiteral("bc"), QString(1999, QLatin1Char('a')) + family},
    };
    for (const Case& c : cases) {
        const QString prompt = BackendRequests::titlePrompt(c.transcript);
        // The label in front of the text matters: 2001 letters also end in 2000 letters, so
        // without it a missing cut would pass.
        EXPECT_TRUE(prompt.endsWith(QStringLiteral("\n\nTranscript: ") + c.sent)) << prompt.right(20).toStdString();
    }
    // The same text now goes through the client, to cover the JSON and UTF-8 encoding as well as
    // the prompt itself.
    server.enqueue(ScriptedReply::json(R"({"choices":[{"message":{"content":"Family"}}]})"));
    ASSERT_TRUE(wait(client.suggestTitle(cases[2].transcript)));
    const QString content =
        bodyOf(server.requests().first()).value("messages").toArray().first().toObject().value("content").toString();
    EXPECT_TRUE(content.endsWith(cases[2].sent)) << "the emoji reaches the server whole";
}

// Capitalised names, the report's texts as given, the attachment in Base64
// when it can be read and left out when it cannot.
TEST_F(BackendWire, ProblemReportWithAndWithoutItsPicture) {
    // The length is explicit because the ninth byte is a NUL. Bytes that are no valid text show
    // that the picture is encoded as raw data.
    const QByteArray picture("\x89PNG\r\n\x1a\n\0\x01", 10);
    const QString attachment = writeFile(QStringLiteral("shot.png"), picture);
    // The status is 201 in all three, the one a report needs to count as sent.
    server.enqueue(ScriptedReply::json(R"({"id":"r-1"})", 201));
    server.enqueue(ScriptedReply::json(R"({"id":"r-2"})", 201));
    server.enqueue(ScriptedReply::json(R"({"id":"r-3"})", 201));
    LogRecord log;

    EXPECT_EQ(wait(client.submitFeedback(QStringLiteral("Ana"), QStringLiteral("ana@example.org"),
                                         QStringLiteral(" It froze.\n"), attachment, QStringLiteral("1.4.0"),
                                         QStringLiteral("Debian 12"))),
              Result(QStringLiteral("r-1")));
    // The second report still names this path, so the client has to find the file gone when it
    // sends.
    ASSERT_TRUE(QFile::remove(attachment));
    EXPECT_EQ(wait(client.submitFeedback(QStringLiteral("Ana"), QStringLiteral("a@b"), QStringLiteral("x"), attachment,
                                         QStringLiteral("1.4.0"), QStringLiteral("Debian 12"))),
              Result(QStringLiteral("r-2")))
        << "an attachment deleted meanwhile is left out";
    EXPECT_EQ(wait(client.submitFeedback(QStringLiteral("Ana"), QStringLiteral("a@b"), QStringLiteral("x"), std::nullopt,
                                         QStringLiteral("1.4.0"), QStringLiteral("Debian 12"))),
              Result(QStringLiteral("r-3")));

    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].requestLine, "POST /v1/feedback HTTP/1.1");
    EXPECT_TRUE(requests[0].headerLines.contains("Authorization: Bearer T"));
    EXPECT_TRUE(requests[0].headerLines.contains("Content-Type: application/json"));
    EXPECT_EQ(QJsonDocument::fromJson(requests[0].body).toJson(QJsonDocument::Compact), requests[0].body);
    const QJsonObject first = bodyOf(requests[0]);
    // With a picture there are six members; the two reports without one must lack the key itself,
    // not carry an empty value.
    EXPECT_EQ(first.keys(), (QStringList{"appVersion", "email", "issue", "name", "screenshot", "system"}));
    EXPECT_EQ(first.value("issue").toString(), " It froze.\n") << "texts go as given";
    EXPECT_EQ(first.value("screenshot").toString().toLatin1(), picture.toBase64());
    EXPECT_FALSE(bodyOf(requests[1]).contains("screenshot"));
    EXPECT_FALSE(bodyOf(requests[2]).contains("screenshot"));
    // One fixed line for each report, with nothing of its sender or text in it.
    EXPECT_EQ(log.of(QStringLiteral("com.renholt.tamsel.proxy")), (QStringList{"Feedback sent", "Feedback sent", "Feedback sent"}));
}

// With every category on, neither the token nor the bodies reach the log.
TEST_F(BackendWire, NoLogLineHoldsTheToken) {
    // A token long and odd enough that finding it in a log line cannot be chance, as it could with
    // the fixture's one-letter token.
    const QByteArray token = "tok-5ecret-77";
    ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url(), token)));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\n*.info=true"));
    LogRecord log;
    const QString file = writeFile(QStringLiteral("a.m4a"), "sound");
    server.enqueue(ScriptedReply::json(R"({"text":"hello"})"));
    server.enqueue(ScriptedReply::json("{}", 500));
    server.enqueue(ScriptedReply::json(R"({"id":"r"})", 201));
    // The default reply serves once the three queued ones are used up, so the fourth call meets a
    // closed connection. Together the calls cover success, an error status and a transport
    // failure, each of which may log differently.
    ScriptedReply dropped;
    dropped.closeWithoutAnswer = true;
    server.setDefaultReply(dropped);
    EXPECT_TRUE(wait(client.transcribe(file)));
    EXPECT_FALSE(wait(client.suggestTitle(QStringLiteral("t"))));
    EXPECT_TRUE(wait(client.submitFeedback("n", "e", "i", std::nullopt, "v", "s")));
    EXPECT_FALSE(wait(client.transcribe(file)));
    // Filter rules hold for the whole process. They are reset ahead of the next ASSERT, which
    // could leave the test early and pass them on to later tests.
    QLoggingCategory::setFilterRules(QString());
    // At least four, not exactly: Qt may send the dropped request again.
    ASSERT_GE(server.requestCount(), 4);
    // Shows that the token was really in use, and the next check that something was logged;
    // without both, the search below would prove nothing.
    EXPECT_TRUE(server.requests().first().headerLines.contains("authorization: Bearer " + token));
    EXPECT_FALSE(log.lines().isEmpty());
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(QString::fromLatin1(token))) << line.toStdString();
}

}  // namespace
