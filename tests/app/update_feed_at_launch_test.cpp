// What the application itself asks of the release feed as it starts: with
// update checks on, the latest release and the notes of a version not seen
// before; with them off, nothing at all.
#include "support/launch_settings.h"
#include "support/launched_app.h"
#include "support/net/loopback_http_server.h"
#include "support/private_session_bus.h"
#include "support/quiet_period.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

class UpdateFeedAtLaunch : public ::testing::Test {
protected:
    // Starts the application with the feed on 127.0.0.1 and its notes of
    // this version not yet looked at, and waits until its update tasks ran.
    void launch(bool checkForUpdates) {
        ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start";
        ASSERT_TRUE(writeLaunchSettings({{"hasOnboarded", true},
                                         {"checkForUpdates", checkForUpdates},
                                         {"notesShownFor", "0.0.1"},
                                         {"releaseFeed", feed_.url(QStringLiteral("/repos/renholt/tamsel")).toString()}}));
        ASSERT_TRUE(app_.start());
        ASSERT_TRUE(app_.waitForBootLine(QStringLiteral("update tasks:"), 30s)) << app_.output().toStdString();
    }

    QStringList targets() const {
        QStringList asked;
        for (const RecordedRequest& request : feed_.requests()) asked.append(QString::fromLatin1(request.target()));
        asked.sort();
        return asked;
    }

    PrivateSessionBus bus_;
    LoopbackHttpServer feed_;
    LaunchedApp app_{LaunchedApp::testEnvironment(QStringLiteral("offscreen"), bus_.address())};
};

TEST_F(UpdateFeedAtLaunch, WithChecksOnTheLatestReleaseAndTheNotesAreAsked) {
    launch(true);
    ASSERT_TRUE(feed_.waitForRequests(2, 30s)) << targets().join(u' ').toStdString();
    EXPECT_EQ(targets(), (QStringList{"/repos/renholt/tamsel/releases/latest", "/repos/renholt/tamsel/releases?per_page=30"}));
}

TEST_F(UpdateFeedAtLaunch, WithChecksOffTheFeedHearsNothing) {
    const ScopedTimeScale realTime(1.0);
    launch(false);
    // Both requests leave in the same turn that writes the line above, so
    // anything sent at all would have arrived well within this.
    EXPECT_TRUE(nothingHappensWithin(3s, [this] { return feed_.requestCount() > 0; }))
        << targets().join(u' ').toStdString();
    EXPECT_TRUE(app_.isRunning());
}

}  // namespace
