// Where the backend is, and who may read its token.
#include "services/backend/backend_client.h"
#include "services/backend/backend_configuration.h"
#include "support/services/backend_setup.h"
#include "support/spin_until.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Result = BackendClient::Result;

// Gives the operation 20 seconds and fails the test if it takes longer. The error made up for a
// missing result is of the transport kind, so it cannot pass for the notConfigured that these
// tests look for.
Result wait(QFuture<Result> future) {
    EXPECT_TRUE(spinUntil([&] { return future.isFinished(); }, std::chrono::seconds(20)));
    return future.resultCount() ? future.result() : std::unexpected(BackendError::transport(QStringLiteral("none")));
}

// A refused file: every operation fails with notConfigured, nothing is asked
// of the network, and one warning names the file and why, never a value.
TEST(BackendConfiguration, RefusedFilesSendNothingAndWarnOnce) {
    // The permission and link cases write this complete configuration, so what gets them refused
    // is the file itself and not its content. The token is distinctive so that the log can be
    // searched for it.
    const QByteArray good = BackendSetup::configuration(QUrl(QStringLiteral("https://api.example.org")), "s3cret-T");
    struct Case {
        const char* what;
        // Puts the file in its bad state and returns false if that could not be done, so a failed
        // preparation is not taken for a refusal.
        std::function<bool()> write;
        QString reason;
    };
    const QString path = BackendConfiguration::filePath();
    // Mode 0644 lets group and others read, 0620 lets the group write: either is enough for a
    // refusal, and the warning must quote the mode.
    const Case cases[] = {
        {"readable by others", [&] { return BackendSetup::write(good, 0644); }, QStringLiteral("0644")},
        {"group may write", [&] { return BackendSetup::write(good, 0620); }, QStringLiteral("0620")},
        {"a link",
         [&] {
             // Leftovers go first, because QFile::link does not replace an existing file. The
             // target is readable by its owner alone, which leaves the link as the reason for
             // refusal.
             const QString target = path + QStringLiteral(".real");
             QFile::remove(target);
             QFile::remove(path);
             QFile file(target);
             return file.open(QIODevice::WriteOnly) && file.write(good) > 0 && file.setPermissions(QFile::ReadOwner) &&
                    QFile::link(target, path);
         },
         QStringLiteral("symbolic link")},
        {"not JSON", [&] { return BackendSetup::write("baseURL=https://api.example.org"); }, QStringLiteral("JSON")},
        {"no token", [&] { return BackendSetup::write(R"({"baseURL":"https://api.example.org"})"); },
         QStringLiteral("token")},
        {"missing", [&] { return QFile::remove(path) || !QFile::exists(path); }, QStringLiteral("does not exist")},
    };
    for (const Case& c : cases) {
        // Clears the previous case's file, above all the link, through which the next case could
        // otherwise write.
        QFile::remove(path);
        ASSERT_TRUE(c.write()) << c.what;
        // A new record and a new client for each case, so the count of warnings below belongs to
        // this case alone.
        LogRecord log;
        auto network = std::make_unique<CountingNetwork>();
        // Taken before the move, which hands over the pointer and leaves the object where it is.
        // The reference is good while the client keeps the network alive.
        const CountingNetwork& counted = *network;
        BackendClient client(std::move(network));
        // Two rounds of three operations make six failures, which must still yield a single
        // warning.
        for (int i = 0; i < 2; ++i) {
            // The configuration's own path stands in for a sound file. In the "missing" case it
            // does not exist, and the error is still notConfigured, so the configuration is
            // checked ahead of the sound.
            const Result transcript = wait(client.transcribe(path));
            ASSERT_FALSE(transcript) << c.what;
            EXPECT_EQ(transcript.error().kind(), BackendError::Kind::notConfigured) << c.what;
            EXPECT_EQ(transcript.error().errorDescription(), "The backend is not set up.");
            EXPECT_FALSE(wait(client.suggestTitle(QStringLiteral("t")))) << c.what;
            EXPECT_FALSE(wait(client.submitFeedback("n", "e", "i", std::nullopt, "v", "s"))) << c.what;
        }
        EXPECT_EQ(counted.requests(), 0) << c.what;
        const QStringList warnings = log.of(QStringLiteral("com.renholt.tamsel.backend"));
        ASSERT_EQ(warnings.size(), 1) << c.what;
        EXPECT_TRUE(warnings.first().contains(path)) << warnings.first().toStdString();
        EXPECT_TRUE(warnings.first().contains(c.reason)) << warnings.first().toStdString();
        // Looks through the lines of all categories, not just the backend's warning.
        for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << c.what;
    }
}

TEST(BackendConfiguration, OnlyHttpsOrLoopbackBasesCarryTheToken) {
    // Plain HTTP to a public or a private host, another scheme, no host, no scheme, and a host
    // name that merely begins like a loopback address, which a comparison of prefixes would let
    // through.
    const char* refused[] = {"http://api.x", "ftp://x", "https://", "api.x", "http://10.0.0.1:9", "http://127.0.0.1.example.org"};
    for (const char* base : refused) {
        const auto parsed = BackendConfiguration::parse(BackendSetup::configuration(QUrl(QString::fromLatin1(base))));
        ASSERT_FALSE(parsed) << base;
        EXPECT_EQ(parsed.error().kind(), BackendError::Kind::notConfigured) << base;
    }
    // Plain HTTP passes for loopback in its several forms: other 127 addresses, IPv6 and
    // localhost. A path and a closing slash in the base are fine too.
    const char* accepted[] = {"https://api.x", "http://127.0.0.1:9", "http://127.3.4.5:9", "http://[::1]:9",
                              "http://localhost:9", "https://api.x/base/"};
    for (const char* base : accepted)
        EXPECT_TRUE(BackendConfiguration::parse(BackendSetup::configuration(QUrl(QString::fromLatin1(base))))) << base;

    // A refused base sends nothing, even to a host that would answer.
    ASSERT_TRUE(BackendSetup::write(BackendSetup::configuration(QUrl(QStringLiteral("http://api.x")))));
    auto network = std::make_unique<CountingNetwork>();
    const CountingNetwork& counted = *network;
    BackendClient client(std::move(network));
    const Result title = wait(client.suggestTitle(QStringLiteral("t")));
    ASSERT_FALSE(title);
    EXPECT_EQ(title.error().kind(), BackendError::Kind::notConfigured);
    EXPECT_EQ(counted.requests(), 0);
}

TEST(BackendConfiguration, EndpointsHangOffTheBaseWithOneSlash) {
    // Builds the configuration directly, without parse, so that the joining of paths is tested by
    // itself.
    const auto at = [](const char* base) {
        return BackendConfiguration{QUrl(QString::fromLatin1(base)), "T"}.endpoint(QStringLiteral("v1/transcribe")).toString();
    };
    EXPECT_EQ(at("https://api.x"), "https://api.x/v1/transcribe");
    EXPECT_EQ(at("https://api.x/"), "https://api.x/v1/transcribe");
    // The base's own path must survive. Ordinary relative URL resolution would replace "tamsel",
    // as no slash follows it.
    EXPECT_EQ(at("https://api.x/tamsel"), "https://api.x/tamsel/v1/transcribe");
    EXPECT_EQ(at("http://127.0.0.1:9/"), "http://127.0.0.1:9/v1/transcribe");
}

}  // namespace
