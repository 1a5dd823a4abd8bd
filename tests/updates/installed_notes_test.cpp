#include "feed_fixture.h"

namespace {

class InstalledNotesTest : public FeedFixture {
protected:
    InstalledNotesTest() { running = QStringLiteral("1.3"); }

    static QByteArray feedOf14To12() {
        QJsonArray list;
        for (const char* version : {"1.4", "1.3", "1.2"}) {
            list.append(QJsonObject{{QStringLiteral("tag_name"), QStringLiteral("v") + QString::fromLatin1(version)},
                                    {QStringLiteral("body"), QStringLiteral("Body of ") + QString::fromLatin1(version)}});
        }
        return QJsonDocument(list).toJson();
    }

    std::expected<void, UpdateError> load() {
        const auto future = updates.loadNotesForCurrentVersion();
        EXPECT_TRUE(finishes(future));
        return future.result();
    }

    void storeLastSeen(const QString& version) {
        // What an earlier run left: the running version, seen once its notes were read.
        running = version;
        server.enqueue(ScriptedReply::json("[]"));
        ASSERT_TRUE(load().has_value());
        running = QStringLiteral("1.3");
        updates.setInstalledNotes(std::nullopt);
    }
};

TEST_F(InstalledNotesTest, AFirstLaunchShowsTheRunningVersionsOwnNotes) {
    server.enqueue(ScriptedReply::json(feedOf14To12()));
    ASSERT_TRUE(load().has_value());
    EXPECT_EQ(updates.installedNotes(), QStringLiteral("Body of 1.3"));
    EXPECT_EQ(preferences.lastSeenVersion(), QStringLiteral("1.3"));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().front().target(), "/repos/renholt/tamsel/releases?per_page=30");
    EXPECT_EQ(server.requests().front().header("Accept"), QByteArray("application/vnd.github+json"));

    // Filled once per run: a later call asks nothing.
    ASSERT_TRUE(load().has_value());
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(InstalledNotesTest, AnUpdateShowsEveryReleaseSinceThePreviousOne) {
    storeLastSeen(QStringLiteral("1.1"));
    server.enqueue(ScriptedReply::json(feedOf14To12()));
    ASSERT_TRUE(load().has_value());
    EXPECT_EQ(updates.installedNotes(), QStringLiteral("## 1.3\n\nBody of 1.3\n\n## 1.2\n\nBody of 1.2"));
}

TEST_F(InstalledNotesTest, NotesMissedOfflineComeLater) {
    storeLastSeen(QStringLiteral("1.1"));
    for (const ScriptedReply& down :
         {ScriptedReply::json("", 503), ScriptedReply::json("not json"), ScriptedReply::json("{}")}) {
        server.enqueue(down);
        const auto outcome = load();
        EXPECT_FALSE(outcome.has_value());
        EXPECT_EQ(updates.installedNotes(), std::nullopt);
        EXPECT_EQ(preferences.lastSeenVersion(), QStringLiteral("1.1"));
    }
    ScriptedReply closed;
    closed.closeWithoutAnswer = true;
    server.enqueue(closed);
    EXPECT_FALSE(load().has_value());
    EXPECT_EQ(preferences.lastSeenVersion(), QStringLiteral("1.1"));

    // Back online, the notes since 1.1 are all there.
    server.enqueue(ScriptedReply::json(feedOf14To12()));
    ASSERT_TRUE(load().has_value());
    EXPECT_EQ(updates.installedNotes(), QStringLiteral("## 1.3\n\nBody of 1.3\n\n## 1.2\n\nBody of 1.2"));
    EXPECT_EQ(preferences.lastSeenVersion(), QStringLiteral("1.3"));
}

}  // namespace
