// The HTTP seam over its module, against servers of the test's own on
// 127.0.0.1; the one other host named is under ".invalid", which never
// resolves, so nothing leaves this computer.
#include "platform/network/http_session.h"
#include "platform/network/loopback_host.h"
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
