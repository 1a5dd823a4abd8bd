// How far the backend client reads a reply: short JSON is all it takes, and
// anything larger is cut off, whether its length is announced or not; a
// backend that keeps a request open is given up at the request's deadline.
#include "services/backend/backend_client.h"
#include "support/net/endless_body_server.h"
#include "support/net/loopback_http_server.h"
#include "support/services/backend_operations.h"
#include "support/services/backend_setup.h"
#include "support/spin_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Result = BackendClient::Result;

using BackendOperations::Operation;
using BackendOperations::nameOf;


class BackendReplyLimits : public ::testing::Test {
protected:
    void SetUp() override {
        QFile file(folder.filePath(QStringLiteral("a.m4a")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sound");
    }

    Result run(Operation operation) {
        return BackendOperations::run(client, operation, folder.filePath(QStringLiteral("a.m4a")), std::chrono::seconds(60));
    }

    BackendClient client;
    QTemporaryDir folder;
};

// The accepted reply of each operation, padded with JSON's own white space
// to exactly `bytes`.
ScriptedReply paddedReply(Operation operation, qint64 bytes) {
    QByteArray body;
    int status = 200;
    switch (operation) {
    case Operation::transcribe: body = R"({"text":"hello"})"; break;
    case Operation::title: body = R"({"choices":[{"message":{"content":"A name"}}]})"; break;
    case Operation::feedback:
        body = R"({"id":"R-1"})";
        status = 201;
        break;
    }
    body.append(QByteArray(bytes - body.size(), ' '));
    return ScriptedReply::json(body, status);
}

TEST_F(BackendReplyLimits, AReplyOverTheCapIsCutOffAndOneAtItIsRead) {
    const QString oversized = QStringLiteral("The server's reply is larger than 4 MiB.");
    struct Case {
        const char* name;
        std::optional<qint64> announced;  // an endless body claiming this length; nullopt: no length
    };
    const Case endless[] = {
        {"announced over the cap", BackendClient::kMostReplyBytes + 1},
        {"announced far over the cap", qint64(300) << 20},
        {"streamed without a length", std::nullopt},
    };
    for (const Case& c : endless) {
        for (const Operation operation : BackendOperations::kAll) {
            EndlessBodyServer server(c.announced);
            ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url(QString()))));
            BackendClient fresh;
            const Result result =
                BackendOperations::run(fresh, operation, folder.filePath(QStringLiteral("a.m4a")), std::chrono::seconds(60));
            ASSERT_FALSE(result) << c.name << " " << nameOf(operation);
            EXPECT_EQ(result.error(), BackendError::transport(oversized)) << c.name << " " << nameOf(operation);
            // The cap, and what the system's socket buffers took on top, not the endless rest.
            EXPECT_LT(server.bytesSent(), BackendClient::kMostReplyBytes + (qint64(64) << 20))
                << c.name << " " << nameOf(operation);
            EXPECT_TRUE(spinUntil([&] { return server.hungUp(); }, std::chrono::seconds(30))) << c.name << " " << nameOf(operation);
        }
    }

    LoopbackHttpServer server;
    ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url())));
    const Result expected[] = {QStringLiteral("hello"), QStringLiteral("A name"), QStringLiteral("R-1")};
    for (const Operation operation : BackendOperations::kAll) {
        server.enqueue(paddedReply(operation, BackendClient::kMostReplyBytes));
        EXPECT_EQ(run(operation), expected[int(operation)]) << "exactly at the cap: " << nameOf(operation);
        server.enqueue(paddedReply(operation, BackendClient::kMostReplyBytes + 1));
        EXPECT_EQ(run(operation), Result(std::unexpected(BackendError::transport(oversized))))
            << "a byte over the cap, announced: " << nameOf(operation);
    }
}

// A backend that never finishes (here: never answers) is given up at the
// request's overall deadline, not only when the connection stalls.
TEST_F(BackendReplyLimits, ARequestStillOpenAtItsDeadlineFails) {
    LoopbackHttpServer server;
    ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(server.url())));
    ScriptedReply held = ScriptedReply::json(R"({"text":"late"})");
    held.hold = true;
    server.setDefaultReply(held);
    const std::chrono::milliseconds deadline(300);
    client.setDeadlines({deadline, deadline, deadline});
    for (const Operation operation : BackendOperations::kAll) {
        const Result result = run(operation);
        ASSERT_FALSE(result) << nameOf(operation);
        EXPECT_EQ(result.error(), BackendError::transport(QStringLiteral("The server did not finish its reply in time.")))
            << nameOf(operation);
    }
    server.release();
}

}  // namespace
