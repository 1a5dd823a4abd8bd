// `orlune --version` and `--help` print and end at once: with no display,
// and without starting or reaching an instance.
#include "support/private_session_bus.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each row runs the real executable in an environment stripped of every display setting, then
// judges it by its exit status, its standard output and its silence on standard error.
TEST(CommandLineTest, VersionAndHelpPrintAndEndWithoutADisplayOrAnInstance) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these removed, Qt finds no display to connect to, so a run that went on to create its
    // user interface could not end with code 0 and an empty standard error.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QString::fromLatin1(name));
    // The private bus keeps the runs away from an instance that may be open on the desktop's own
    // session bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    // The state folder starts empty, so the check after the loop can tell whether a run wrote a
    // trace into it.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());

    const QString version = QStringLiteral("orlune " ORLUNE_PROJECT_VERSION "\n");
    const struct {
        QStringList arguments;
        QString starts;
        // The version rows leave this empty, and every text contains the empty string, so only the
        // help rows are tested by it.
        QString holds;
    } table[] = {
        {{QStringLiteral("--version")}, version, {}},
        {{QStringLiteral("-v")}, version, {}},
        {{QStringLiteral("orlune://take-photo"), QStringLiteral("--version")}, version, {}},
        {{QStringLiteral("--help")}, QStringLiteral("Usage: orlune [URL...]\n"), QStringLiteral("orlune://capture-area")},
        {{QStringLiteral("-h"), QStringLiteral("--version")}, QStringLiteral("Usage: orlune"), QStringLiteral("--version")},
    };
    for (const auto& row : table) {
        const std::string name = row.arguments.join(QLatin1Char(' ')).toStdString();
        QProcess run;
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral(ORLUNE_EXECUTABLE), row.arguments);
        ASSERT_TRUE(run.waitForFinished(20000)) << name;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(run.exitCode(), 0) << name;
        const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(row.starts)) << name << ": " << out.toStdString();
        EXPECT_TRUE(out.contains(row.holds)) << name << ": " << out.toStdString();
        EXPECT_EQ(run.readAllStandardError(), QByteArray()) << name << ": no platform plugin was loaded";
    }
    // No instance started: nothing wrote its boot trace.
    EXPECT_FALSE(QFileInfo::exists(state.path() + QStringLiteral("/Tamsel")));
}

}  // namespace
