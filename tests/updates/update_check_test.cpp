#include "feed_fixture.h"

#include "core/time_scale.h"
#include "support/quiet_period.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <functional>

namespace {

const QString kNoAnswer = QStringLiteral("The update server did not respond as expected.");
const QString kUnreadable = QStringLiteral("The update information could not be read.");

using UpdateCheckTest = FeedFixture;

TEST_F(UpdateCheckTest, FindsANewerReleaseWithItsPageAndPackage) {
    serve(QStringLiteral("v2.0.1"));
    ASSERT_TRUE(finishes(updates.performCheck(UpdateCheck::CheckReason::scheduled)));

    ASSERT_TRUE(updates.available().has_value());
    const UpdateRelease& release = *updates.available();
    EXPECT_EQ(release.version, QStringLiteral("2.0.1"));
    EXPECT_EQ(release.page, QUrl(QStringLiteral("https://github.com/renholt/tamsel/releases/tag/v2.0.1")));
    ASSERT_TRUE(release.package && release.signature);
    EXPECT_TRUE(release.package->path().endsWith(
        QStringLiteral("-linux-%1.tar.gz").arg(QSysInfo::buildCpuArchitecture())));
    EXPECT_EQ(release.signature->path(), release.package->path() + QStringLiteral(".sig"));
    EXPECT_EQ(updates.lastError(), std::nullopt);
    EXPECT_FALSE(updates.isChecking());
    EXPECT_GT(preferences.lastUpdateCheck(), 0);

    // One GET of the latest release, asking for the feed's format and carrying no credentials.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest request = server.requests().front();
    EXPECT_EQ(request.method(), "GET");
    EXPECT_EQ(request.target(), "/repos/renholt/tamsel/releases/latest");
    EXPECT_EQ(request.header("Accept"), QByteArray("application/vnd.github+json"));
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    EXPECT_EQ(request.header("Cookie"), std::nullopt);
    EXPECT_TRUE(request.body.isEmpty());
}

TEST_F(UpdateCheckTest, TheSameOrAnOlderReleaseIsNothingNew) {
    for (const char* tag : {"2.0", "v2.0.0", "1.9.9"}) {
        serve(QString::fromLatin1(tag));
        ASSERT_TRUE(finishes(updates.performCheck(UpdateCheck::CheckReason::scheduled)));
        EXPECT_EQ(updates.available(), std::nullopt) << tag;
        EXPECT_FALSE(updates.upToDate()) << "only a check asked for says so";
    }
}

TEST_F(UpdateCheckTest, AFailedCheckKeepsTheReleaseItHadAndSaysWhy) {
    const UpdateRelease earlier{QStringLiteral("2.5"), {}, QUrl(QStringLiteral("https://e.org/2.5")), {}, {}};
    struct Case {
        ScriptedReply reply;
        std::function<bool(const QString&)> says;
    };
    const auto is = [](const QString& sentence) { return [sentence](const QString& e) { return e == sentence; }; };
    const Case cases[] = {
        {ScriptedReply::json(latest(QStringLiteral("3.0")), 204), is(kNoAnswer)},
        {ScriptedReply::json(latest(QStringLiteral("3.0")), 404), is(kNoAnswer)},
        {ScriptedReply::json("this is not json"),
         [](const QString& e) { return !e.isEmpty() && e != kNoAnswer && e != kUnreadable; }},
        {ScriptedReply::json("[]"), is(kUnreadable)},
        {ScriptedReply::json(R"({"tag_name": "v3.0"})"), is(kUnreadable)},
        {ScriptedReply::json(latest(QStringLiteral("../../x"))), is(kUnreadable)},
        {ScriptedReply::json(latest(QString(65, u'3'))), is(kUnreadable)},
        // A redirect to plain http on another host is not followed.
        {ScriptedReply::redirect(QUrl(QStringLiteral("http://updates.example.invalid/latest"))), is(kNoAnswer)},
    };
    for (const Case& c : cases) {
        updates.setAvailable(earlier);
        server.enqueue(c.reply);
        ASSERT_TRUE(finishes(updates.performCheck(UpdateCheck::CheckReason::askedFor)));
        ASSERT_TRUE(updates.lastError().has_value());
        EXPECT_TRUE(c.says(*updates.lastError())) << updates.lastError()->toStdString();
        EXPECT_EQ(updates.available(), earlier);
        EXPECT_FALSE(updates.upToDate());
    }
}

TEST_F(UpdateCheckTest, AFeedAddressThatIsNotSafeIsNeverAsked) {
    for (const char* base : {"http://api.github.com/repos/renholt/tamsel", "https://user:token@example.org/repos/a/b",
                             "file:///etc/passwd"}) {
        preferences.setReleaseFeed(QString::fromLatin1(base));
        ASSERT_TRUE(finishes(updates.checkNow()));
        EXPECT_EQ(updates.lastError(), QStringLiteral("The update feed address is not valid.")) << base;
        EXPECT_FALSE(updates.isChecking());
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(UpdateCheckTest, ASkippedVersionIsOfferedOnlyWhenAskedForOrSurpassed) {
    preferences.setSkippedVersion(QStringLiteral("2.1"));
    serve(QStringLiteral("v2.1"));
    ASSERT_TRUE(finishes(updates.performCheck(UpdateCheck::CheckReason::scheduled)));
    EXPECT_EQ(updates.available(), std::nullopt);
    EXPECT_EQ(preferences.skippedVersion(), QStringLiteral("2.1"));
    EXPECT_TRUE(notifications.summaries.isEmpty());

    serve(QStringLiteral("v2.1"));
    ASSERT_TRUE(finishes(updates.checkNow()));
    ASSERT_TRUE(updates.available().has_value());
    EXPECT_EQ(updates.available()->version, QStringLiteral("2.1"));
    EXPECT_TRUE(updates.wasExplicitCheck());

    preferences.setSkippedVersion(QStringLiteral("2.1"));
    serve(QStringLiteral("v2.2"));
    ASSERT_TRUE(finishes(updates.performCheck(UpdateCheck::CheckReason::scheduled)));
    EXPECT_EQ(preferences.skippedVersion(), QString());
    EXPECT_EQ(updates.available()->version, QStringLiteral("2.2"));
}

TEST_F(UpdateCheckTest, EveryCheckAskedForAnswersWithTheReleaseItFinds) {
    QSignalSpy found(&updates, &UpdateCheck::releaseFoundOnRequest);
    QSignalSpy changed(&updates, &UpdateCheck::availableChanged);
    serve(QStringLiteral("v2.1"));
    ASSERT_TRUE(finishes(updates.performCheck(UpdateCheck::CheckReason::scheduled)));
    EXPECT_EQ(found.count(), 0) << "an automatic check only changes what is available";
    EXPECT_EQ(changed.count(), 1);

    for (int ask = 0; ask < 2; ++ask) {
        serve(QStringLiteral("v2.1"));
        ASSERT_TRUE(finishes(updates.checkNow()));
        ASSERT_EQ(found.count(), ask + 1);
        EXPECT_EQ(found.last().at(0).value<UpdateRelease>().version, QStringLiteral("2.1"));
    }
    EXPECT_EQ(changed.count(), 1) << "the same release is no change";

    serve(QStringLiteral("v2.0"));
    ASSERT_TRUE(finishes(updates.checkNow()));
    EXPECT_EQ(found.count(), 2) << "nothing newer, nothing found";
}

TEST_F(UpdateCheckTest, AFailedInstallIsForgottenWhenAnotherReleaseIsOffered) {
    const UpdateRelease bare{QStringLiteral("3.0"), {}, QUrl(QStringLiteral("https://e.org/3.0")), {}, {}};
    UpdateRelease packaged = bare;
    packaged.package = QUrl(QStringLiteral("https://e.org/Orlune-3.0.tar.gz"));
    packaged.signature = QUrl(QStringLiteral("https://e.org/Orlune-3.0.tar.gz.sig"));

    updates.setAvailable(bare);
    updates.setInstall(UpdateInstallState::failed(QStringLiteral("This release has no package for this computer.")));
    updates.setAvailable(bare);
    EXPECT_EQ(updates.install().kind(), UpdateInstallState::Kind::failed) << "the same release keeps its failure";

    updates.setAvailable(packaged);
    EXPECT_EQ(updates.install().kind(), UpdateInstallState::Kind::idle);

    updates.setInstall(UpdateInstallState::verifying());
    updates.setAvailable(bare);
    EXPECT_EQ(updates.install().kind(), UpdateInstallState::Kind::verifying) << "only a failure is forgotten";
}

TEST_F(UpdateCheckTest, ACheckAskedForDuringAnotherIsAnsweredByIt) {
    preferences.setSkippedVersion(QStringLiteral("2.1"));
    ScriptedReply held = ScriptedReply::json(latest(QStringLiteral("2.0")));
    held.hold = true;
    server.enqueue(held);
    const QFuture<void> first = updates.performCheck(UpdateCheck::CheckReason::scheduled);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(updates.isChecking());

    const QFuture<void> asked = updates.checkNow();
    EXPECT_EQ(preferences.skippedVersion(), QString());
    EXPECT_TRUE(updates.wasExplicitCheck());
    server.release();
    ASSERT_TRUE(finishes(first));
    ASSERT_TRUE(finishes(asked));
    EXPECT_EQ(server.requestCount(), 1) << "no second request";
    EXPECT_TRUE(updates.upToDate()) << "the user who asked is answered";
}

TEST_F(UpdateCheckTest, AScheduledCheckIsNobodysQuestion) {
    serve(QStringLiteral("2.0"));
    ASSERT_TRUE(finishes(updates.checkNow()));
    ASSERT_TRUE(updates.wasExplicitCheck());
    server.enqueue(ScriptedReply::json("{}", 500));
    ASSERT_TRUE(finishes(updates.performCheck(UpdateCheck::CheckReason::scheduled)));
    EXPECT_FALSE(updates.wasExplicitCheck()) << "its failure is not an answer to the earlier question";
    EXPECT_EQ(updates.lastError(), kNoAnswer);
}

TEST_F(UpdateCheckTest, ACheckAskedForClearsWhatTheLastOneLeftBeforeItIsMarked) {
    server.enqueue(ScriptedReply::json("{}", 500));
    ASSERT_TRUE(finishes(updates.performCheck(UpdateCheck::CheckReason::scheduled)));
    ASSERT_EQ(updates.lastError(), kNoAnswer);
    // Whoever shows the answer never sees the old failure marked as asked for.
    bool staleShown = false;
    QObject::connect(&updates, &UpdateCheck::wasExplicitCheckChanged, [&](bool asked) {
        if (asked && updates.lastError()) staleShown = true;
    });
    serve(QStringLiteral("2.0"));
    ASSERT_TRUE(finishes(updates.checkNow()));
    EXPECT_FALSE(staleShown);
    EXPECT_TRUE(updates.upToDate());
}

TEST_F(UpdateCheckTest, UpToDateShowsForFourSecondsFromTheLatestCheck) {
    const ScopedTimeScale scale(0.5);  // 4 s become 2 s
    server.setDefaultReply(ScriptedReply::json(latest(QStringLiteral("2.0"))));

    ASSERT_TRUE(finishes(updates.checkNow()));
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    EXPECT_TRUE(updates.upToDate());
    EXPECT_EQ(updates.available(), std::nullopt);

    // A second check two (scaled) seconds later gets its own whole wait: the
    // first's would end a whole (real) second before it, far enough apart
    // that a busy machine noticing the end late cannot mistake one for the
    // other.
    waitProvingNothing(std::chrono::seconds(2));
    ASSERT_TRUE(finishes(updates.checkNow()));
    EXPECT_TRUE(updates.upToDate());
    ASSERT_TRUE(spinUntil([&] { return !updates.upToDate(); }));
    // This clock starts when the test hears the first check end, which on a
    // busy machine is well after the application started its own wait.
    EXPECT_GE(sinceFirst.elapsed(), 2500) << "ended with the first check's wait instead of the second's";
}

TEST_F(UpdateCheckTest, AnUnreachableFeedIsToldInASentence) {
    preferences.setReleaseFeed(QStringLiteral("http://127.0.0.1:1/repos/renholt/tamsel"));
    ASSERT_TRUE(finishes(updates.checkNow()));
    EXPECT_EQ(updates.lastError(), QStringLiteral("The connection to the update server failed (Connection refused)."));
}

// ---- Change signals ----
// Each published field's announcements are in the observable-field table
// (tests/editor_ui/observable_fields_test.cpp), each setting's in the store's.

TEST_F(UpdateCheckTest, ACheckAnnouncesThatItRunsAndThatItEndedOnceEach) {
    QList<bool> checking;
    QObject::connect(&updates, &UpdateCheck::isCheckingChanged, [&](bool value) { checking.append(value); });
    preferences.setReleaseFeed(server.url().toString());
    serve(QStringLiteral("2.0"));
    ASSERT_TRUE(finishes(updates.performCheck(UpdateCheck::CheckReason::scheduled)));
    EXPECT_EQ(checking, (QList<bool>{true, false}));
}

TEST_F(UpdateCheckTest, ASkippedReleaseIsHeardByEveryoneHoldingTheStore) {
    serve(QStringLiteral("2.1"));
    ASSERT_TRUE(finishes(updates.performCheck(UpdateCheck::CheckReason::scheduled)));
    ASSERT_TRUE(updates.available().has_value());
    QSignalSpy skipped(&preferences, &AppPreferences::skippedVersionChanged);
    updates.skip(QStringLiteral("2.1"));
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_EQ(skipped.at(0).at(0).toString(), QStringLiteral("2.1"));
    EXPECT_EQ(updates.available(), std::nullopt);

    serve(QStringLiteral("2.1"));
    ASSERT_TRUE(finishes(updates.performCheck(UpdateCheck::CheckReason::scheduled)));
    EXPECT_EQ(updates.available(), std::nullopt) << "a skipped release is not offered again";
}

}  // namespace
