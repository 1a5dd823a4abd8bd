// The application itself recording the screen (the Xvfb server, a test
// sound) and ended as a logout, a crash or the user ends it: what was
// recorded is a movie afterwards, and no part file is left.
#include "media/movie_salvage.h"
#include "support/private_session_bus.h"
#include "support/media/movie_probe.h"
#include "support/launch_settings.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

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
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment_.insert(QStringLiteral("ORLUNE_TEST_SYSTEM_AUDIO"), QStringLiteral("audiotestsrc is-live=true"));
        environment_.remove(QStringLiteral("QT_LOGGING_RULES"));
    }

    void TearDown() override {
        if (running_ && running_->state() != QProcess::NotRunning) {
            running_->kill();
            running_->waitForFinished(5000);
        }
    }

    void launch() {
        running_ = std::make_unique<QProcess>();
        running_->setProcessEnvironment(environment_);
        running_->setProcessChannelMode(QProcess::MergedChannels);
        log_.clear();
        running_->start(QStringLiteral(ORLUNE_EXECUTABLE), {});
        ASSERT_TRUE(running_->waitForStarted(10000));
        // Until it owns the bus name, a later launch would become the
        // application itself instead of handing its request over.
        ASSERT_TRUE(spinUntil([&] { return output().contains(QStringLiteral("serving")); }, 30s))
            << output().toStdString();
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
                QProcess later;
                later.setProcessEnvironment(environment_);
                later.start(QStringLiteral(ORLUNE_EXECUTABLE), {QStringLiteral("orlune://record-screen")});
                later.waitForFinished(15000);
                return spinUntil([] { return !filesIn(QStringLiteral(".orlune-screen-*.part")).isEmpty(); }, 3s);
            },
            60s))
            << output().toStdString();
        ASSERT_TRUE(spinUntil(
            [] {
                const QStringList parts = filesIn(QStringLiteral(".orlune-screen-*.part"));
                if (parts.size() != 1) return false;
                const auto salvage = MovieSalvage::inspect(QDir(capturesFolder()).filePath(parts.front()));
                return salvage && salvage->fragments >= 2;
            },
            30s));
    }

    // Waits for the process to end; its exit code, or -1 when it crashed or hung.
    int waitForExit(std::chrono::milliseconds limit) {
        if (!running_->waitForFinished(int(limit.count()))) return -1;
        return running_->exitStatus() == QProcess::NormalExit ? running_->exitCode() : -1;
    }

    QString output() {
        if (running_) log_ += QString::fromUtf8(running_->readAll());
        return log_;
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
    QProcessEnvironment environment_;
    std::unique_ptr<QProcess> running_;
    QString log_;
};

// A logout sends SIGTERM; a closed terminal SIGHUP. Either ends the
// application as Quit does: the recording is finished and named first.
TEST_F(RecordingLifecycleLaunchTest, SigtermAndSighupFinishTheRecordingAndExitCleanly) {
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP");
        for (const QString& file : filesIn(QStringLiteral("*"))) QFile::remove(QDir(capturesFolder()).filePath(file));
        launch();
        recordTwoSeconds();
        ASSERT_EQ(::kill(pid_t(running_->processId()), signalNumber), 0);
        EXPECT_EQ(waitForExit(10s), 0) << output().toStdString();
        expectOnePlayableMovie(1.5);
    }
}

// A crash leaves the part file; the next start makes a movie of it.
TEST_F(RecordingLifecycleLaunchTest, AKilledRecordingIsAMovieAfterTheNextStart) {
    launch();
    recordTwoSeconds();
    running_->kill();
    running_->waitForFinished(10000);
    ASSERT_EQ(filesIn(QStringLiteral(".orlune-screen-*.part")).size(), 1);

    launch();
    ASSERT_TRUE(spinUntil([] { return !filesIn(QStringLiteral("Orlune-*.mov")).isEmpty(); }, 30s))
        << output().toStdString();
    expectOnePlayableMovie(1.5);
    // The log says what became of it.
    EXPECT_TRUE(spinUntil([&] { return output().contains(QStringLiteral("Recovered an interrupted recording")); }, 10s))
        << output().toStdString();
    ::kill(pid_t(running_->processId()), SIGTERM);
    EXPECT_EQ(waitForExit(10s), 0);
}

}  // namespace
