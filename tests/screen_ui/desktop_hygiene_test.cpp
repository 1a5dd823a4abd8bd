// Desktop tidying against a runner that records what would run: the commands
// of each desktop, what is remembered and put back, the user's scripts, and
// the state kept on disk for a later launch. The commands run on the tidying
// thread; each step waits until they have all run.
#include "platform/files/xdg_paths.h"
#include "screen/screen_recorder.h"
#include "support/screen/system_screen_recorder.h"
#include "screen_ui/desktop_hygiene.h"
#include "support/fakes/fake_process_runner.h"
#include "support/spin_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<QString>;

QString stateFile() { return DesktopHygiene::defaultStateFile(); }

// The calls made once every command asked for so far has run.
Calls settled(DesktopHygiene& hygiene, FakeProcessRunner& runner) {
    EXPECT_TRUE(spinUntil([&hygiene] { return !hygiene.isBusy(); }));
    return runner.take();
}

struct IconCase {
    const char* name;
    QByteArray desktop;
    QString readArguments;
    QByteArray printed;
    Calls hide;
    Calls restore;
};

const QString kXfceStyle = QStringLiteral("/usr/bin/xfconf-query -c xfce4-desktop -p /desktop-icons/style");
const QString kXfceStyleListed = kXfceStyle + QStringLiteral(" -l -v");

TEST(DesktopHygieneTest, HidesAndRestoresTheIconsOfEachDesktop) {
    const std::vector<IconCase> cases{
        {"xfce, a style set", "XFCE", "-c xfce4-desktop -p /desktop-icons/style -l -v", "/desktop-icons/style  2\n",
         {kXfceStyleListed, kXfceStyle + " -n -t int -s 0"},
         {kXfceStyle + " -n -t int -s 2"}},
        {"xfce, never set", "XFCE", "-c xfce4-desktop -p /desktop-icons/style -l -v",
         "Channel \"xfce4-desktop\" contains no properties.\n",
         {kXfceStyleListed, kXfceStyle + " -n -t int -s 0"},
         {kXfceStyle + " -r"}},
        {"mate, never set", "MATE", "get org.mate.background show-desktop-icons", "",
         {"/usr/bin/gsettings get org.mate.background show-desktop-icons",
          "/usr/bin/gsettings set org.mate.background show-desktop-icons false"},
         {"/usr/bin/gsettings set org.mate.background show-desktop-icons true"}},
        {"mate, already hidden", "MATE", "get org.mate.background show-desktop-icons", "false\n",
         {"/usr/bin/gsettings get org.mate.background show-desktop-icons",
          "/usr/bin/gsettings set org.mate.background show-desktop-icons false"},
         {"/usr/bin/gsettings set org.mate.background show-desktop-icons false"}},
        {"cinnamon", "X-Cinnamon", "get org.nemo.desktop show-desktop-icons", "true\n",
         {"/usr/bin/gsettings get org.nemo.desktop show-desktop-icons",
          "/usr/bin/gsettings set org.nemo.desktop show-desktop-icons false"},
         {"/usr/bin/gsettings set org.nemo.desktop show-desktop-icons true"}},
        {"gnome has no icons to hide", "ubuntu:GNOME", "", "", {}, {}},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(stateFile());
        FakeProcessRunner runner;
        runner.outputs.insert(c.readArguments, c.printed);
        DesktopHygiene hygiene(runner, stateFile(), c.desktop);
        hygiene.hideDesktopIcons();
        EXPECT_EQ(settled(hygiene, runner), c.hide);
        hygiene.hideDesktopIcons();
        EXPECT_EQ(settled(hygiene, runner), Calls{}) << "a second hide runs nothing";
        hygiene.restoreAll();
        EXPECT_EQ(settled(hygiene, runner), c.restore);
        hygiene.restoreAll();
        EXPECT_EQ(settled(hygiene, runner), Calls{}) << "nothing is left to restore";
        EXPECT_FALSE(QFile::exists(stateFile()));
    }
}

struct QuietCase {
    const char* name;
    QByteArray desktop;
    QString readArguments;
    QByteArray printed;
    Calls silence;
    Calls restore;
};

const QString kXfceQuiet = QStringLiteral("/usr/bin/xfconf-query -c xfce4-notifyd -p /do-not-disturb");
const QString kXfceQuietListed = kXfceQuiet + QStringLiteral(" -l -v");

TEST(DesktopHygieneTest, SilencesAndRestoresNotificationsOfEachDesktop) {
    const QString scripts = XdgPaths::configHome() + QStringLiteral("/Tamsel/");
    const std::vector<QuietCase> cases{
        {"gnome, banners on", "GNOME", "get org.gnome.desktop.notifications show-banners", "true\n",
         {"/usr/bin/gsettings get org.gnome.desktop.notifications show-banners",
          "/usr/bin/gsettings set org.gnome.desktop.notifications show-banners false"},
         {"/usr/bin/gsettings set org.gnome.desktop.notifications show-banners true"}},
        {"gnome, already quiet", "GNOME", "get org.gnome.desktop.notifications show-banners", "false",
         {"/usr/bin/gsettings get org.gnome.desktop.notifications show-banners",
          "/usr/bin/gsettings set org.gnome.desktop.notifications show-banners false"},
         {"/usr/bin/gsettings set org.gnome.desktop.notifications show-banners false"}},
        {"xfce, never set", "XFCE", "-c xfce4-notifyd -p /do-not-disturb -l -v", "",
         {kXfceQuietListed, kXfceQuiet + " -n -t bool -s true"},
         {kXfceQuiet + " -r"}},
        {"xfce, set off", "XFCE", "-c xfce4-notifyd -p /do-not-disturb -l -v", "/do-not-disturb  false\n",
         {kXfceQuietListed, kXfceQuiet + " -n -t bool -s true"},
         {kXfceQuiet + " -n -t bool -s false"}},
        {"elsewhere, the user's scripts", "KDE", "", "",
         {scripts + "Orlune Do Not Disturb On"},
         {scripts + "Orlune Do Not Disturb Off"}},
    };
    for (const QuietCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProcessRunner runner;
        runner.trusted = QSet<QString>{scripts + "Orlune Do Not Disturb On", scripts + "Orlune Do Not Disturb Off"};
        runner.outputs.insert(c.readArguments, c.printed);
        DesktopHygiene hygiene(runner, stateFile(), c.desktop);
        hygiene.silenceNotifications();
        hygiene.silenceNotifications();
        EXPECT_EQ(settled(hygiene, runner), c.silence) << "silencing twice runs once";
        hygiene.restoreDesktopIcons();
        EXPECT_EQ(settled(hygiene, runner), Calls{}) << "restoring the icons leaves Do Not Disturb alone";
        hygiene.restoreAll();
        EXPECT_EQ(settled(hygiene, runner), c.restore);
    }
}

TEST(DesktopHygieneTest, ReadsBooleansAsTheSettingsToolsPrintThem) {
    const std::vector<std::pair<QByteArray, bool>> cases{
        {"1", true}, {"true\n", true}, {"", true}, {"  \n", true}, {"0", false}, {"TRUE", false}, {"yes", false},
    };
    for (const auto& [printed, expected] : cases) {
        EXPECT_EQ(DesktopHygiene::readBool(printed, true), expected) << printed.constData();
    }
    EXPECT_FALSE(DesktopHygiene::readBool("", false));
}

TEST(DesktopHygieneTest, RunsOnlyScriptsThatNobodyElseCanChange) {
    const QString folder = XdgPaths::configHome() + QStringLiteral("/Tamsel");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString on = folder + QStringLiteral("/Orlune Do Not Disturb On");
    QFile script(on);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

    const std::vector<std::pair<QFile::Permissions, bool>> cases{
        {owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup, false},
        {owner | QFile::WriteOther | QFile::ExeOther, false},
        {QFile::ReadOwner | QFile::WriteOwner, false},
        {owner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther, true},
    };
    for (const auto& [permissions, runs] : cases) {
        ASSERT_TRUE(QFile::setPermissions(on, permissions));
        // There is no "Off" script to put it back, so what was remembered stays on disk.
        QFile::remove(stateFile());
        FakeProcessRunner runner;
        DesktopHygiene hygiene(runner, stateFile(), "KDE");
        hygiene.silenceNotifications();
        EXPECT_EQ(settled(hygiene, runner), runs ? Calls{on} : Calls{}) << int(permissions);
        EXPECT_EQ(hygiene.rememberedQuiet().has_value(), runs);
        hygiene.restoreAll();
        settled(hygiene, runner);
    }
    // A link to a trusted script is not trusted.
    const QString link = folder + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(on, link));
    EXPECT_FALSE(SystemProcessRunner().isTrustedUserExecutable(link));
}

TEST(DesktopHygieneTest, ALaterInstanceRestoresWhatAnEarlierOneRemembered) {
    FakeProcessRunner runner;
    runner.outputs.insert(QStringLiteral("-c xfce4-desktop -p /desktop-icons/style -l -v"), "/desktop-icons/style 3");
    runner.outputs.insert(QStringLiteral("-c xfce4-notifyd -p /do-not-disturb -l -v"), "/do-not-disturb false");
    {
        DesktopHygiene crashed(runner, stateFile(), "XFCE");
        crashed.hideDesktopIcons();
        crashed.silenceNotifications();
        settled(crashed, runner);
    }
    ASSERT_TRUE(QFile::exists(stateFile()));
    runner.take();

    // A desktop session switched in between: the remembered backend still decides.
    DesktopHygiene relaunched(runner, stateFile(), "GNOME");
    EXPECT_EQ(relaunched.rememberedIcons(), (DesktopHygiene::Remembered{"xfce", "3"}));
    relaunched.restoreAll();
    EXPECT_EQ(settled(relaunched, runner),
              (Calls{kXfceStyle + " -n -t int -s 3", kXfceQuiet + " -n -t bool -s false"}));
    EXPECT_FALSE(QFile::exists(stateFile()));

    DesktopHygiene fresh(runner, stateFile(), "XFCE");
    EXPECT_FALSE(fresh.rememberedIcons());
    EXPECT_FALSE(fresh.rememberedQuiet());
}

TEST(DesktopHygieneTest, RestoresWhenARecordingEndsAndWhenTheApplicationQuits) {
    FakeProcessRunner runner;
    SystemScreenRecorder systemScreen;
    ScreenRecorder& recorder = systemScreen.recorder;
    DesktopHygiene hygiene(runner, stateFile(), "MATE");
    hygiene.restoreAround(recorder);
    const Calls restore{"/usr/bin/gsettings set org.mate.background show-desktop-icons true"};

    hygiene.hideDesktopIcons();
    settled(hygiene, runner);
    Q_EMIT recorder.stoppedByItself(QStringLiteral("The window closed."), std::nullopt);
    Q_EMIT recorder.recordingEnded();
    EXPECT_EQ(settled(hygiene, runner), restore) << "a recording that stopped by itself";

    hygiene.hideDesktopIcons();
    settled(hygiene, runner);
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(settled(hygiene, runner), restore) << "quitting";
}

}  // namespace
