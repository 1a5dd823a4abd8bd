// Starts the application itself: a fresh launch, and a later launch that
// hands its URL to the running one.
#include "support/private_session_bus.h"
#include "support/launch_settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString bootLog() { return qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/Tamsel/Tamsel-boot.log"); }

QStringList bootLines() {
    QFile file(bootLog());
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        // "[   42ms] text": the text after the time.
        const qsizetype close = line.indexOf("] ");
        lines.append(QString::fromUtf8(close >= 0 ? line.mid(close + 2) : line));
    }
    return lines;
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start";
        ASSERT_TRUE(writeLaunchSettings());
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment_.remove(QStringLiteral("QT_LOGGING_RULES"));
        environment_.remove(QStringLiteral("CAMERA_VERBOSE"));
    }

    void TearDown() override {
        if (running_ && running_->state() != QProcess::NotRunning) {
            running_->terminate();
            if (!running_->waitForFinished(5000)) {
                running_->kill();
                running_->waitForFinished(5000);
            }
        }
    }

    // Starts the application and waits until its window's content has appeared.
    QProcess& launchFirst() {
        running_ = std::make_unique<QProcess>();
        running_->setProcessEnvironment(environment_);
        running_->setProcessChannelMode(QProcess::MergedChannels);
        running_->start(QStringLiteral(ORLUNE_EXECUTABLE), {});
        EXPECT_TRUE(running_->waitForStarted(10000));
        static_cast<void>(QTest::qWaitFor(
            [] { return bootLines().contains(QStringLiteral("RootView appeared — window exists")); }, 10000));
        return *running_;
    }

    // Runs a later launch to its end; its exit code.
    int launchLater(const QStringList& arguments) {
        QProcess later;
        later.setProcessEnvironment(environment_);
        later.start(QStringLiteral(ORLUNE_EXECUTABLE), arguments);
        if (!later.waitForFinished(15000)) {
            later.kill();
            later.waitForFinished(5000);
            return -1;
        }
        return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
    }

    PrivateSessionBus bus_;
    QProcessEnvironment environment_;
    std::unique_ptr<QProcess> running_;
};

TEST_F(LaunchTest, AFreshLaunchMarksItsStartUpInOrderAndCreatesTheProfiles) {
    launchFirst();
    const QStringList lines = bootLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("=== Orlune launch ==="));

    const QStringList steps{QStringLiteral("=== Orlune launch ==="), QStringLiteral("creating CaptureCore"),
                            QStringLiteral("creating OrluneState"),  QStringLiteral("creating ProfileStore"),
                            QStringLiteral("creating PhotoLibrary"), QStringLiteral("wiring state objects"),
                            QStringLiteral("menu bar item installed"), QStringLiteral("App.init finished"),
                            QStringLiteral("WindowGroup content building")};
    qsizetype previous = -1;
    for (const QString& step : steps) {
        const qsizetype at = lines.indexOf(step);
        ASSERT_GT(at, previous) << step.toStdString() << " is missing or out of order";
        previous = at;
    }
    // The profile store marks its own progress between its step and the next.
    const qsizetype store = lines.indexOf(QStringLiteral("creating ProfileStore"));
    EXPECT_TRUE(lines.at(store + 1).startsWith(QStringLiteral("ProfileStore:")));

    EXPECT_TRUE(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tamsel/profiles.json")));
}

TEST_F(LaunchTest, ALaterLaunchHandsItsUrlToTheRunningApplication) {
    QProcess& first = launchFirst();
    ASSERT_TRUE(bootLines().contains(QStringLiteral("RootView appeared — window exists")));

    EXPECT_EQ(launchLater({QStringLiteral("orlune://unknown")}), 0);
    EXPECT_EQ(launchLater({QStringLiteral("orlune://record-screen")}), 0);

    QByteArray output;
    for (int attempt = 0; attempt < 100 && !output.contains("command posted: orlune.toggleRecording"); ++attempt) {
        first.waitForReadyRead(100);
        output += first.readAll();
    }
    EXPECT_EQ(output.count("command posted:"), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("command posted: orlune.toggleRecording")) << output.toStdString();

    // The later launches ended without touching the running application's trace.
    EXPECT_EQ(bootLines().count(QStringLiteral("=== Orlune launch ===")), 1);
    EXPECT_TRUE(bootLines().contains(QStringLiteral("RootView appeared — window exists")));
    EXPECT_EQ(first.state(), QProcess::Running);
}

}  // namespace
