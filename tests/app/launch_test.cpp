// Starts the application itself: a fresh launch, and a later launch that
// hands its URL to the running one.
#include "support/launch_settings.h"
#include "support/launched_app.h"
#include "support/private_session_bus.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Runs the real executable on a private session bus. `bus_` is declared before `app_` because the
// application's environment is made from the bus address, and members are destroyed in reverse, so
// the application goes before its bus.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start";
        // The settings are written before any test starts the application, which reads them as it
        // launches.
        ASSERT_TRUE(writeLaunchSettings());
    }

    // Starts the application and waits until its window's content has appeared.
    void launchFirst() {
        // A failed assertion here leaves only this helper, not the test that called it. The result
        // of the wait below is dropped on purpose, so the tests check the boot lines themselves.
        ASSERT_TRUE(app_.start());
        static_cast<void>(app_.waitForBootLine(QStringLiteral("RootView appeared — window exists"), 10s));
    }

    PrivateSessionBus bus_;
    LaunchedApp app_{LaunchedApp::testEnvironment(QStringLiteral("offscreen"), bus_.address())};
};

TEST_F(LaunchTest, AFreshLaunchMarksItsStartUpInOrderAndCreatesTheProfiles) {
    launchFirst();
    const QStringList lines = app_.bootLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("=== Orlune launch ==="));

    const QStringList steps{QStringLiteral("=== Orlune launch ==="), QStringLiteral("creating CaptureCore"),
                            QStringLiteral("creating OrluneState"),  QStringLiteral("creating ProfileStore"),
                            QStringLiteral("creating PhotoLibrary"), QStringLiteral("wiring state objects"),
                            QStringLiteral("menu bar item installed"), QStringLiteral("App.init finished"),
                            QStringLiteral("WindowGroup content building")};
    // Starting from -1 lets the first step sit at index 0. A missing step gives -1 from indexOf,
    // which is never greater than `previous`, so one comparison catches both a missing step and a
    // wrong order. Other lines may stand between the steps.
    qsizetype previous = -1;
    for (const QString& step : steps) {
        const qsizetype at = lines.indexOf(step);
        ASSERT_GT(at, previous) << step.toStdString() << " is missing or out of order";
        previous = at;
    }
    // The profile store marks its own progress between its step and the next.
    const qsizetype store = lines.indexOf(QStringLiteral("creating ProfileStore"));
    // Reading the line after the step stays in range, because the loop above has already found
    // later steps behind it.
    EXPECT_TRUE(lines.at(store + 1).startsWith(QStringLiteral("ProfileStore:")));

    EXPECT_TRUE(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tamsel/profiles.json")));
}

TEST_F(LaunchTest, ALaterLaunchHandsItsUrlToTheRunningApplication) {
    launchFirst();
    ASSERT_TRUE(app_.bootLines().contains(QStringLiteral("RootView appeared — window exists")));

    // An unknown URL still ends with 0 but must not become a command. It is sent before the valid
    // one, so the count of exactly one posted command below covers both launches.
    EXPECT_EQ(app_.launchLater({QStringLiteral("orlune://unknown")}), 0);
    EXPECT_EQ(app_.launchLater({QStringLiteral("orlune://record-screen")}), 0);

    // The command is carried out by the running application, whose output may come after the later
    // launch has ended, so it is waited for.
    EXPECT_TRUE(app_.waitForOutput(QStringLiteral("command posted: orlune.toggleRecording"), 10s))
        << app_.output().toStdString();
    EXPECT_EQ(app_.output().count(QStringLiteral("command posted:")), 1) << app_.output().toStdString();

    // The later launches ended without touching the running application's trace.
    EXPECT_EQ(app_.bootLines().count(QStringLiteral("=== Orlune launch ===")), 1);
    EXPECT_TRUE(app_.bootLines().contains(QStringLiteral("RootView appeared — window exists")));
    EXPECT_TRUE(app_.isRunning());
}

}  // namespace
