// The HTTP seam over its module, against servers of the test's own on
// 127.0.0.1; the one other host named is under ".invalid", which never
// resolves, so nothing leaves this computer.
#include "platform/network/http_session.h"
#include "platform/network/loopback_host.h"
#include "support/net/endless_body_server.h"
#include "support/net/loopback_http_server.h"
#include "support/spin_until.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using Hop = std::pair<QUrl, QUrl>;

class HttpSessionTest : public ::testing::Test {
protected:
    // GETs `url`, putting every redirect to `follow` and writing it down;
    // the status of the answer it ends with, none without one.
    std::optional<int> get(const QUrl& url, std::function<bool(const QUrl& to)> follow) {
        bool ended = false;
        HttpRequest request;
        request.url = url;
        HttpReply::Handlers handlers;
        handlers.mayRedirect = [&](const QUrl& from, const QUrl& to) {
            hops.emplace_back(from, to);
            return follow(to);
        };
        handlers.finished = [&](HttpReply&) { ended = true; };
        const std::unique_ptr<HttpReply> reply = network->get(request, std::move(handlers));
        EXPECT_TRUE(spinUntil([&] { return ended; }, std::chrono::seconds(30)));
        outcome = reply->outcome();
        return reply->status();
    }

    std::unique_ptr<HttpSession> network = HttpSession::open().value();
    std::vector<Hop> hops;
    std::expected<void, HttpError> outcome;
};

// A chain of redirects: each is asked about from the address that answered
// with it, not from the first one, so a rule such as "never down from https"
// sees every step.
TEST_F(HttpSessionTest, EachRedirectIsAskedAboutFromTheAddressThatAnsweredWithIt) {
    LoopbackHttpServer first;
    LoopbackHttpServer second;
    LoopbackHttpServer last;
    last.enqueue(ScriptedReply::json("{}"));
    second.enqueue(ScriptedReply::redirect(last.url(QStringLiteral("/c"))));
    first.enqueue(ScriptedReply::redirect(second.url(QStringLiteral("/b"))));

    EXPECT_EQ(get(first.url(QStringLiteral("/a")), [](const QUrl&) { return true; }), 200);
    EXPECT_TRUE(outcome);
    const std::vector<Hop> expected{{first.url(QStringLiteral("/a")), second.url(QStringLiteral("/b"))},
                                    {second.url(QStringLiteral("/b")), last.url(QStringLiteral("/c"))}};
    EXPECT_EQ(hops, expected);
    EXPECT_EQ(last.requestCount(), 1);
}

// A refused redirect ends the exchange before anything connects to where it
// leads (a name under .invalid is not even looked up).
TEST_F(HttpSessionTest, ARefusedRedirectEndsTheExchangeAsATransportFailure) {
    LoopbackHttpServer server;
    server.enqueue(ScriptedReply::redirect(QUrl(QStringLiteral("http://mirror.orlune.invalid/package"))));
    get(server.url(QStringLiteral("/asset")), [](const QUrl&) { return false; });
    ASSERT_EQ(hops.size(), 1u);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind(), HttpError::Kind::transport);
}

// Without a redirect handler nothing is followed: the redirect is the answer.
TEST_F(HttpSessionTest, WithoutARedirectHandlerTheRedirectIsTheAnswer) {
    LoopbackHttpServer server;
    LoopbackHttpServer elsewhere;
    server.enqueue(ScriptedReply::redirect(elsewhere.url(QStringLiteral("/b"))));
    bool ended = false;
    HttpRequest request;
    request.url = server.url(QStringLiteral("/a"));
    HttpReply::Handlers handlers;
    handlers.finished = [&](HttpReply&) { ended = true; };
    const std::unique_ptr<HttpReply> reply = network->post(request, "body", std::move(handlers));
    ASSERT_TRUE(spinUntil([&] { return ended; }, std::chrono::seconds(30)));
    EXPECT_EQ(reply->status(), 302);
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

// A reply let go from within its own handler, as the clients do once it has
// ended or once they have cut it off, neither runs a handler again nor
// takes the process down.
TEST_F(HttpSessionTest, AReplyMayBeLetGoFromWithinItsOwnHandlers) {
    LoopbackHttpServer server;
    server.enqueue(ScriptedReply::json(QByteArray(64 << 10, ' ')));
    server.enqueue(ScriptedReply::json("{}"));
    for (const bool cutOff : {true, false}) {
        std::unique_ptr<HttpReply> reply;
        int ends = 0;
        HttpRequest request;
        request.url = server.url(QStringLiteral("/a"));
        HttpReply::Handlers handlers;
        handlers.headersArrived = [&](HttpReply& arrived) {
            if (cutOff) arrived.abort();
        };
        handlers.finished = [&](HttpReply&) {
            ++ends;
            reply.reset();
        };
        reply = network->get(request, std::move(handlers));
        ASSERT_TRUE(spinUntil([&] { return reply == nullptr; }, std::chrono::seconds(30))) << cutOff;
        EXPECT_EQ(ends, 1) << cutOff;
    }
}

// A reader that stops reading holds the network back: it reads at most the
// allowed read-ahead past what was taken (the system's socket buffers take
// some more off the server), and a reply cut off there ends the connection,
// however busy the machine and whether the request is a GET or a POST.
TEST_F(HttpSessionTest, TheNetworkReadsNoFurtherAheadOfAReaderThanItsReadAhead) {
    // The read-ahead, the socket buffers of both ends as this system may
    // grow them, and a few of the server's own pieces.
    const qint64 readAhead = qint64(256) << 10;
    const qint64 mostSent = readAhead + (qint64(64) << 20);
    for (const bool post : {false, true}) {
        EndlessBodyServer server(std::nullopt);
        HttpRequest request;
        request.url = server.url(QStringLiteral("/endless"));
        request.http2 = false;
        request.readAhead = readAhead;
        request.headers = {{"Content-Type", "text/plain"}};
        bool reading = false;
        bool ended = false;
        HttpReply::Handlers handlers;
        handlers.readyRead = [&](HttpReply& arrived) {
            if (reading) arrived.readAll();
        };
        handlers.finished = [&](HttpReply&) { ended = true; };
        const std::unique_ptr<HttpReply> reply =
            post ? network->post(request, "body", std::move(handlers)) : network->get(request, std::move(handlers));

        // Held back, the server soon cannot send any more: a second passes
        // without a byte taken from it.
        const auto heldBack = [&] {
            const qint64 sent = server.bytesSent();
            return sent > mostSent ||
                   (sent > 0 && !spinUntil([&] { return server.bytesSent() != sent; }, std::chrono::seconds(1)));
        };
        ASSERT_TRUE(spinUntil(heldBack, std::chrono::seconds(60))) << "post " << post;
        const qint64 sent = server.bytesSent();
        EXPECT_LT(sent, mostSent) << "post " << post;
        EXPECT_GT(reply->bytesAvailable(), 0) << "post " << post;
        EXPECT_LE(reply->bytesAvailable(), readAhead) << "post " << post;

        // Read again, more comes; cut off, the server sees the connection end.
        reading = true;
        reply->readAll();
        EXPECT_TRUE(spinUntil([&] { return server.bytesSent() > sent; }, std::chrono::seconds(30))) << "post " << post;
        reply->abort();
        EXPECT_TRUE(ended) << "post " << post;
        EXPECT_TRUE(spinUntil([&] { return server.hungUp(); }, std::chrono::seconds(30))) << "post " << post;
    }
}

TEST(LoopbackHost, NamesOnlyThisComputer) {
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true},        {"LocalHost", true},         {"127.0.0.1", true},
        {"127.255.255.254", true},  {"::1", true},               {"0:0:0:0:0:0:0:1", true},
        {"::ffff:127.0.0.1", true}, {"128.0.0.1", false},        {"10.0.0.1", false},
        {"::2", false},             {"::ffff:10.0.0.1", false},  {"127.0.0.1.example.org", false},
        {"localhost.invalid", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LoopbackHost::names(QString::fromLatin1(c.host)), c.loopback) << c.host;
}

}  // namespace
