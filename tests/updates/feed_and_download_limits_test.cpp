// What the release feed's client reads, and where a package download may be
// sent on to. Every server is on 127.0.0.1; the one other host named is under
// ".invalid", which never resolves, so nothing leaves this computer.
#include "platform/network/http_session.h"
#include "support/net/endless_body_server.h"
#include "support/net/loopback_http_server.h"
#include "support/spin_until.h"
#include "updates/feed_client.h"
#include "updates/file_download.h"
#include "updates/release_feed.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Answer = std::expected<QByteArray, UpdateError>;

Answer fetch(FeedClient& client, const QUrl& url) {
    QFuture<Answer> future = client.get(url, std::chrono::seconds(30));
    EXPECT_TRUE(spinUntil([&] { return future.isFinished(); }, std::chrono::seconds(60))) << url.toString().toStdString();
    if (future.resultCount() == 0) return std::unexpected(UpdateError::transport(QStringLiteral("no answer")));
    return future.result();
}

TEST(FeedReplyLimits, AnAnswerOverTheCapIsCutOffAndOneAtItIsRead) {
    const UpdateError oversized = UpdateError::tooLarge(FeedClient::kMostAnswerBytes);
    struct Case {
        const char* name;
        std::optional<qint64> announced;  // an endless body claiming this length; nullopt: no length
    };
    const Case endless[] = {
        {"announced over the cap", FeedClient::kMostAnswerBytes + 1},
        {"streamed without a length", std::nullopt},
    };
    for (const Case& c : endless) {
        EndlessBodyServer server(c.announced);
        FeedClient client;
        const Answer answer = fetch(client, server.url(QStringLiteral("/releases/latest")));
        ASSERT_FALSE(answer) << c.name;
        EXPECT_EQ(answer.error(), oversized) << c.name;
        // The cap, and what the system's socket buffers took on top, not the endless rest.
        EXPECT_LT(server.bytesSent(), FeedClient::kMostAnswerBytes + (qint64(64) << 20)) << c.name;
        EXPECT_TRUE(spinUntil([&] { return server.hungUp(); })) << c.name;
    }

    LoopbackHttpServer server;
    FeedClient client;
    QByteArray atCap = R"({"tag_name":"v2.0"})";
    atCap.append(QByteArray(FeedClient::kMostAnswerBytes - atCap.size(), ' '));
    server.enqueue(ScriptedReply::json(atCap));
    const Answer read = fetch(client, server.url(QStringLiteral("/releases/latest")));
    ASSERT_TRUE(read) << "exactly at the cap";
    EXPECT_EQ(read->size(), FeedClient::kMostAnswerBytes);
    server.enqueue(ScriptedReply::json(atCap + ' '));
    EXPECT_EQ(fetch(client, server.url(QStringLiteral("/releases/latest"))), Answer(std::unexpected(oversized)))
        << "a byte over the cap";
}

// The one rule for every redirect of the feed and of a download.
TEST(RedirectRule, FollowsOnlyToAllowedAddressesAndNeverDownToHttp) {
    const struct {
        const char* from;
        const char* to;
        bool followed;
    } cases[] = {
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:9090/b", true},           // loopback, another port
        {"http://127.0.0.1:8080/a", "http://localhost:9090/b", true},
        {"http://127.0.0.1:8080/a", "http://[::1]:9090/b", true},
        {"https://release.invalid/a", "https://objects.invalid/b", true},     // https on to https
        {"http://127.0.0.1:8080/a", "https://objects.invalid/b", true},       // up to https
        {"http://127.0.0.1:8080/a", "http://objects.invalid/b", false},       // plain http off this computer
        {"https://release.invalid/a", "http://objects.invalid/b", false},     // https down to http
        {"https://release.invalid/a", "http://127.0.0.1:8080/b", false},      // down to http, even on loopback
        {"https://release.invalid/a", "ftp://objects.invalid/b", false},
        {"https://release.invalid/a", "file:///etc/passwd", false},
        {"https://release.invalid/a", "https:///no-host", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReleaseFeed::mayRedirect(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to))), c.followed)
            << c.from << " -> " << c.to;
    }
}

class DownloadRedirects : public ::testing::Test {
protected:
    std::expected<void, UpdateError> download(const QUrl& url) {
        FileDownload transfer(*network, url, file(), 1 << 20);
        std::optional<std::expected<void, UpdateError>> outcome;
        QObject::connect(&transfer, &FileDownload::finished, &transfer,
                         [&](const std::expected<void, UpdateError>& done) { outcome = done; });
        transfer.start();
        EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); }, std::chrono::seconds(30)));
        return outcome.value_or(std::unexpected(UpdateError::transport(QStringLiteral("no outcome"))));
    }
    QString file() const { return folder.filePath(QStringLiteral("package.tar.gz.part")); }

    QTemporaryDir folder;
    std::unique_ptr<HttpSession> network = HttpSession::open().value();
    LoopbackHttpServer server;
};

TEST_F(DownloadRedirects, AreFollowedOnlyWhereTheFeedsRuleAllows) {
    LoopbackHttpServer elsewhere;
    elsewhere.enqueue(ScriptedReply::json("package bytes"));
    server.enqueue(ScriptedReply::redirect(elsewhere.url(QStringLiteral("/package"))));
    ASSERT_TRUE(download(server.url(QStringLiteral("/asset")))) << "loopback, another port";
    QFile kept(file());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "package bytes");
    EXPECT_EQ(elsewhere.requestCount(), 1);

    // Plain http to another host: refused before any connection, so the
    // name is never even looked up.
    server.enqueue(ScriptedReply::redirect(QUrl(QStringLiteral("http://mirror.orlune.invalid/package"))));
    const auto refused = download(server.url(QStringLiteral("/asset")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), UpdateError::Kind::downloadFailed);
    EXPECT_TRUE(refused.error().detail().contains(QStringLiteral("mirror.orlune.invalid")))
        << refused.error().detail().toStdString();
    EXPECT_FALSE(QFileInfo::exists(file())) << "the part goes";
    EXPECT_EQ(server.requestCount(), 2);
}

}  // namespace
