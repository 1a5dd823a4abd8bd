// How each reply, or its absence, turns into a result.
#include "services/backend/backend_client.h"
#include "support/net/loopback_http_server.h"
#include "support/services/backend_operations.h"
#include "support/services/backend_setup.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Result = BackendClient::Result;

using BackendOperations::Operation;
using BackendOperations::nameOf;

// Scripts one reply at a time for a real client over loopback and checks the error that comes out.
// Gtest builds the fixture anew for each test, so queued replies and request counts do not carry
// over.
class BackendReplies : public ::testing::Test {
protected:
    // Transcription reads a sound file before it sends, so one must exist or the scripted reply
    // would never be asked for. The local QFile closes on return, which puts the bytes on disk.
    void SetUp() override {
        ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url())));
        QFile file(folder.filePath(QStringLiteral("a.m4a")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sound");
    }

    // A single way into the three operations, so that a test can loop over them; the sound file's
    // path is passed whichever one runs.
    Result run(Operation operation) {
        return BackendOperations::run(client, operation, folder.filePath(QStringLiteral("a.m4a")), std::chrono::seconds(20));
    }

    LoopbackHttpServer server;
    BackendClient client;
    QTemporaryDir folder;
};

TEST_F(BackendReplies, RepliesThatAreNotTheAcceptedOne) {
    struct Case {
        Operation operation;
        ScriptedReply reply;
        BackendError error;
        QString description;
    };
    const QString unreadable = QStringLiteral("The server's reply could not be read.");
    // The operations judge a status differently. Transcription reports 413 and 500 as they are. A
    // title with status 401 is malformed even though its body is well formed. A report needs 201,
    // so a 200 with a good id still fails, as httpStatus(200). With an accepted status, a wrong
    // type, an empty list or an array in place of an object is malformed.
    const Case cases[] = {
        {Operation::transcribe, ScriptedReply::json(R"({"text":5})"), BackendError::malformed(), unreadable},
        {Operation::transcribe, ScriptedReply::json("not JSON"), BackendError::malformed(), unreadable},
        {Operation::transcribe, ScriptedReply::json(R"(["text"])"), BackendError::malformed(), unreadable},
        {Operation::transcribe, ScriptedReply::json(R"({"error":"big"})", 413), BackendError::httpStatus(413),
         QStringLiteral("The server replied 413.")},
        {Operation::transcribe, ScriptedReply::json("{}", 500), BackendError::httpStatus(500),
         QStringLiteral("The server replied 500.")},
        {Operation::title, ScriptedReply::json(R"({"choices":[{"message":{"content":"x"}}]})", 401),
         BackendError::malformed(), unreadable},
        {Operation::title, ScriptedReply::json(R"({"choices":[]})"), BackendError::malformed(), unreadable},
        {Operation::title, ScriptedReply::json(R"({"choices":[{"message":{"content":7}}]})"), BackendError::malformed(),
         unreadable},
        {Operation::feedback, ScriptedReply::json(R"({"id":"x"})"), BackendError::httpStatus(200),
         QStringLiteral("The server replied 200.")},
        {Operation::feedback, ScriptedReply::json(R"({"id":1})", 201), BackendError::malformed(), unreadable},
    };
    for (const Case& c : cases) {
        // Queued just before its operation, so each reply meets the case it belongs to.
        server.enqueue(c.reply);
        const Result result = run(c.operation);
        ASSERT_FALSE(result) << nameOf(c.operation) << " " << c.reply.body.constData();
        EXPECT_EQ(result.error(), c.error) << nameOf(c.operation) << " " << c.reply.body.constData();
        EXPECT_EQ(result.error().errorDescription(), c.description);
    }
    // One request for each case: a refused reply is not asked for again.
    EXPECT_EQ(server.requestCount(), qsizetype(std::size(cases)));
}

// A redirect is the reply: the token, sound or report never reach the
// address it names.
TEST_F(BackendReplies, RedirectsAreNotFollowed) {
    // A second server that would record anything sent on to the redirect's address.
    LoopbackHttpServer elsewhere;
    for (const Operation operation : BackendOperations::kAll) {
        server.enqueue(ScriptedReply::redirect(elsewhere.url(QStringLiteral("/v1/caught"))));
        const Result result = run(operation);
        ASSERT_FALSE(result) << nameOf(operation);
        // The title operation gives malformed for the 302, as it does for a 401; the other two
        // pass the status on.
        EXPECT_EQ(result.error(), operation == Operation::title ? BackendError::malformed() : BackendError::httpStatus(302))
            << nameOf(operation);
    }
    // One request for each operation reached the first server, so the zero below does not come
    // from nothing having been sent.
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

// Qt's HTTP layer sends a request again, a few times, when the connection
// closes before a byte of the answer came: the server here closes every time.
TEST_F(BackendReplies, AConnectionClosedWithoutAnswerIsATransportFailure) {
    ScriptedReply dropped;
    dropped.closeWithoutAnswer = true;
    // Set as the default and not queued, since the number of repeats is not fixed; for the same
    // reason no request count is checked here.
    server.setDefaultReply(dropped);
    for (const Operation operation : BackendOperations::kAll) {
        const Result result = run(operation);
        ASSERT_FALSE(result) << nameOf(operation);
        // The kind alone is compared, because the description comes from the network layer and its
        // wording may vary; it just must not be empty.
        EXPECT_EQ(result.error().kind(), BackendError::Kind::transport) << nameOf(operation);
        EXPECT_FALSE(result.error().errorDescription().isEmpty()) << "the network's own words";
    }
}

}  // namespace
