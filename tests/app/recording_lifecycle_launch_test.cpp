// The application itself recording the screen (the Xvfb server, a test
// sound) and ended as a logout, a crash or the user ends it: what was
// recorded is a movie afterwards, and no part file is left.
#include "media/movies/movie_salvage.h"
#include "support/launch_settings.h"
#include "support/launched_app.h"
#include "support/media/movie_probe.h"
#include "support/private_session_bus.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

using namespace std::chrono_literals;

QString capturesFolder() { return QDir::homePath() + QStringLiteral("/Pictures/Tamsel"); }

QStringList filesIn(const QString& pattern) {
    return QDir(capturesFolder()).entryList({pattern}, QDir::Files | QDir::Hidden);
}

class RecordingLifecycleLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start";
        ASSERT_TRUE(QDir().mkpath(capturesFolder()));
        ASSERT_TRUE(writeLaunchSettings(
            {{"hasOnboarded", true}, {"lastTab", QStringLiteral("screen")}, {"restoreLastTab", true}}));
        QProcessEnvironment environment = LaunchedApp::testEnvironment(QStringLiteral("xcb"), bus_.address());
        environment.insert(QStringLiteral("ORLUNE_TEST_SYSTEM_AUDIO"), QStringLiteral("audiotestsrc is-live=true"));
        app_.emplace(std::move(environment));
    }

    // Starts the application, again after it ended.
    void launch() {
        ASSERT_TRUE(app_->start());
        // Until it owns the bus name, a later launch would become the
        // application itself instead of handing its request over.
        ASSERT_TRUE(app_->waitForOutput(QStringLiteral("serving"), 30s)) << app_->output().toStdString();
    }

    // Asks the running application to record, as a shortcut or a link would,
    // and waits until its part file holds two complete fragments (a fragment
    // a second).
    void recordTwoSeconds() {
        // The request reaches the screen tab once the window is up; asked
        // again until a recording starts.
        ASSERT_TRUE(spinUntil(
            [&] {
                if (!filesIn(QStringLiteral(".orlune-screen-*.part")).isEmpty()) return true;
                static_cast<void>(app_->launchLater({QStringLiteral("orlune://record-screen")}));
                return spinUntil([] { return !filesIn(QStringLiteral(".orlune-screen-*.part")).isEmpty(); }, 30s);
            },
            60s))
            << app_->output().toStdString();
        ASSERT_TRUE(spinUntil(
            [] {
                const QStringList parts = filesIn(QStringLiteral(".orlune-screen-*.part"));
                if (parts.size() != 1) return false;
                const auto salvage = MovieSalvage::inspect(QDir(capturesFolder()).filePath(parts.front()));
                return salvage && salvage->fragments >= 2;
            },
            30s));
    }

    static void expectOnePlayableMovie(double atLeastSeconds) {
        EXPECT_TRUE(filesIn(QStringLiteral(".orlune-screen-*")).isEmpty()) << filesIn(QStringLiteral(".*")).join(u',').toStdString();
        const QStringList movies = filesIn(QStringLiteral("Orlune-*.mov"));
        ASSERT_EQ(movies.size(), 1) << filesIn(QStringLiteral("*")).join(u',').toStdString();
        const auto movie = MovieProbe::read(QDir(capturesFolder()).filePath(movies.front()));
        ASSERT_TRUE(movie) << "ffprobe cannot read " << movies.front().toStdString();
        EXPECT_EQ(movie->videoCodec, QStringLiteral("h264"));
        EXPECT_GE(movie->videoSeconds, atLeastSeconds);
        EXPECT_EQ(movie->audioStreams, 1);
    }

    PrivateSessionBus bus_;
    std::optional<LaunchedApp> app_;
};

// A logout sends SIGTERM; a closed terminal SIGHUP. Either ends the
// application as Quit does: the recording is finished and named first.
TEST_F(RecordingLifecycleLaunchTest, SigtermAndSighupFinishTheRecordingAndExitCleanly) {
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP");
        for (const QString& file : filesIn(QStringLiteral("*"))) QFile::remove(QDir(capturesFolder()).filePath(file));
        launch();
        recordTwoSeconds();
        ASSERT_TRUE(app_->sendSignal(signalNumber));
        EXPECT_EQ(app_->waitForExit(10s), 0) << app_->output().toStdString();
        expectOnePlayableMovie(1.5);
    }
}

// A crash leaves the part file; the next start makes a movie of it.
TEST_F(RecordingLifecycleLaunchTest, AKilledRecordingIsAMovieAfterTheNextStart) {
    launch();
    recordTwoSeconds();
    app_->kill();
    ASSERT_EQ(filesIn(QStringLiteral(".orlune-screen-*.part")).size(), 1);

    launch();
    ASSERT_TRUE(spinUntil([] { return !filesIn(QStringLiteral("Orlune-*.mov")).isEmpty(); }, 30s))
        << app_->output().toStdString();
    expectOnePlayableMovie(1.5);
    // The log says what became of it.
    EXPECT_TRUE(app_->waitForOutput(QStringLiteral("Recovered an interrupted recording"), 10s))
        << app_->output().toStdString();
    ASSERT_TRUE(app_->sendSignal(SIGTERM));
    EXPECT_EQ(app_->waitForExit(10s), 0);
}

}  // namespace
