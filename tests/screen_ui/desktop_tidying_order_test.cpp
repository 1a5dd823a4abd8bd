// Desktop tidying never loses the user's own setting: its commands run one
// after another on the tidying thread, a setting that could not be read is
// left alone, and what is remembered goes only once it has been put back.
// The runner fails or holds single commands on purpose.
#include "screen_ui/desktop_hygiene.h"
#include "support/fakes/fake_process_runner.h"
#include "support/spin_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<QString>;

const QString kStyle = QStringLiteral("/usr/bin/xfconf-query -c xfce4-desktop -p /desktop-icons/style");
const QString kStyleRead = kStyle + QStringLiteral(" -l -v");
const QString kStyleArguments = QStringLiteral("-c xfce4-desktop -p /desktop-icons/style -l -v");

QString stateFile() { return DesktopHygiene::defaultStateFile(); }

Calls settled(DesktopHygiene& hygiene, FakeProcessRunner& runner) {
    EXPECT_TRUE(spinUntil([&hygiene] { return !hygiene.isBusy(); }));
    return runner.take();
}

class DesktopTidyingOrderTest : public ::testing::Test {
protected:
    DesktopTidyingOrderTest() {
        QFile::remove(stateFile());
        runner.outputs.insert(kStyleArguments, "/desktop-icons/style  2\n");
    }
    ~DesktopTidyingOrderTest() override { runner.release(); }

    FakeProcessRunner runner;
};

// As a recording start that fails at once does: the hide and the restore are
// asked for back to back while the read of the current setting is still
// running. The restore waits for the hide, puts back what it read, and the
// main thread goes on turning meanwhile.
TEST_F(DesktopTidyingOrderTest, ARestoreRightAfterAHideWaitsForItAndPutsBackWhatItRead) {
    runner.hangOn(kStyleRead, false);
    DesktopHygiene hygiene(runner, stateFile(), "XFCE");
    hygiene.hideDesktopIcons();
    hygiene.restoreDesktopIcons();
    ASSERT_TRUE(spinUntil([this] { return runner.isHolding(); }));

    int turns = 0;
    QTimer turning;
    QObject::connect(&turning, &QTimer::timeout, [&turns] { ++turns; });
    turning.start(0);
    EXPECT_TRUE(spinUntil([&turns] { return turns >= 3; })) << "the main loop turns while a command runs";
    turning.stop();
    EXPECT_TRUE(runner.isHolding());
    EXPECT_TRUE(hygiene.isBusy());
    EXPECT_FALSE(hygiene.keepsIconsHidden()) << "the restore was asked for last";

    const std::vector<QThread*> threads = runner.callingThreads();
    ASSERT_EQ(threads.size(), 1u) << "nothing else ran while the read was held";
    EXPECT_NE(threads[0], QCoreApplication::instance()->thread());
    EXPECT_EQ(threads[0]->objectName(), QStringLiteral("orlune.desktop.tidying"));

    runner.release();
    EXPECT_EQ(settled(hygiene, runner), (Calls{kStyleRead, kStyle + " -n -t int -s 0", kStyle + " -n -t int -s 2"}));
    EXPECT_FALSE(hygiene.rememberedIcons());
    EXPECT_FALSE(QFile::exists(stateFile()));
}

// A setting that could not be read is not changed, and nothing is remembered
// of it, so no restore can overwrite or delete the user's own value.
TEST_F(DesktopTidyingOrderTest, ASettingThatCannotBeReadIsLeftAlone) {
    const QString gsettingsRead = QStringLiteral("/usr/bin/gsettings get org.mate.background show-desktop-icons");
    const QString xfceQuietRead = QStringLiteral("/usr/bin/xfconf-query -c xfce4-notifyd -p /do-not-disturb -l -v");
    const QString gnomeQuietRead = QStringLiteral("/usr/bin/gsettings get org.gnome.desktop.notifications show-banners");
    struct Case {
        const char* name;
        QByteArray desktop;
        bool icons;  // else Do Not Disturb
        QString read;
        std::optional<ProcessError> failure;  // none: the read hangs until it is killed
    };
    const std::vector<Case> cases{
        {"xfce icons, the read fails", "XFCE", true, kStyleRead, ProcessError::failed},
        {"xfce icons, the read times out", "XFCE", true, kStyleRead, std::nullopt},
        {"xfce icons, the tool cannot start", "XFCE", true, kStyleRead, ProcessError::notStarted},
        {"mate icons, the read crashes", "MATE", true, gsettingsRead, ProcessError::crashed},
        {"xfce Do Not Disturb, the read times out", "XFCE", false, xfceQuietRead, std::nullopt},
        {"gnome Do Not Disturb, the read fails", "GNOME", false, gnomeQuietRead, ProcessError::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner.failures.clear();
        if (c.failure) {
            runner.failures.insert(c.read, *c.failure);
        } else {
            runner.hangOn(c.read);
        }
        DesktopHygiene hygiene(runner, stateFile(), c.desktop);
        if (c.icons) {
            hygiene.hideDesktopIcons();
        } else {
            hygiene.silenceNotifications();
        }
        if (!c.failure) {
            ASSERT_TRUE(spinUntil([this] { return runner.isHolding(); }));
            runner.release();
        }
        EXPECT_EQ(settled(hygiene, runner), Calls{c.read}) << "read, and nothing changed";
        EXPECT_FALSE(hygiene.rememberedIcons());
        EXPECT_FALSE(hygiene.rememberedQuiet());
        EXPECT_FALSE(QFile::exists(stateFile()));
        hygiene.restoreAll();
        EXPECT_EQ(settled(hygiene, runner), Calls{}) << "nothing to put back, nothing removed";
    }
}

// A restore that fails keeps what was remembered, in memory and on disk; the
// next restore, here by a later launch, puts it back and only then forgets it.
TEST_F(DesktopTidyingOrderTest, WhatARestoreCouldNotPutBackIsKeptForTheNextOne) {
    const QString putBack = kStyle + QStringLiteral(" -n -t int -s 2");
    {
        DesktopHygiene hygiene(runner, stateFile(), "XFCE");
        hygiene.hideDesktopIcons();
        settled(hygiene, runner);
        runner.failures.insert(putBack, ProcessError::failed);
        hygiene.restoreDesktopIcons();
        EXPECT_EQ(settled(hygiene, runner), Calls{putBack});
        EXPECT_EQ(hygiene.rememberedIcons(), (DesktopHygiene::Remembered{"xfce", "2"}));
        EXPECT_TRUE(QFile::exists(stateFile()));

        runner.failures.clear();
        runner.hangOn(putBack);
        hygiene.restoreDesktopIcons();
        ASSERT_TRUE(spinUntil([this] { return runner.isHolding(); }));
        runner.release();
        EXPECT_EQ(settled(hygiene, runner), Calls{putBack});
        EXPECT_TRUE(hygiene.rememberedIcons()) << "a restore that timed out is not taken for done";
    }
    DesktopHygiene relaunched(runner, stateFile(), "XFCE");
    EXPECT_EQ(relaunched.rememberedIcons(), (DesktopHygiene::Remembered{"xfce", "2"}));
    relaunched.restoreAll();
    EXPECT_EQ(settled(relaunched, runner), Calls{putBack});
    EXPECT_FALSE(relaunched.rememberedIcons());
    EXPECT_FALSE(QFile::exists(stateFile()));
}

// The restore asked for as the application quits has run by the time the
// tidying object is gone.
TEST_F(DesktopTidyingOrderTest, GoingAwayWaitsForTheCommandsAskedFor) {
    {
        DesktopHygiene hygiene(runner, stateFile(), "XFCE");
        hygiene.hideDesktopIcons();
        hygiene.restoreAll();
    }
    EXPECT_EQ(runner.take(), (Calls{kStyleRead, kStyle + " -n -t int -s 0", kStyle + " -n -t int -s 2"}));
    EXPECT_FALSE(QFile::exists(stateFile()));
}

TEST(DesktopTidyingXfconfListing, FindsTheValueOfExactlyTheProperty) {
    const QString style = QStringLiteral("/desktop-icons/style");
    const std::vector<std::pair<QByteArray, std::optional<QString>>> cases{
        {"/desktop-icons/style  2\n", QStringLiteral("2")},
        {"/desktop-icons/style                0", QStringLiteral("0")},
        {"/desktop-icons/style\t3\n", QStringLiteral("3")},
        {"Channel \"xfce4-desktop\" contains no properties.\n", std::nullopt},
        {"", std::nullopt},
        {"/desktop-icons/style-extra  5\n", std::nullopt},
        {"/desktop-icons/style/child  1\n/desktop-icons/style  2\n", QStringLiteral("2")},
    };
    for (const auto& [printed, value] : cases) {
        EXPECT_EQ(DesktopHygiene::listedXfconfValue(printed, style), value) << printed.constData();
    }
}

}  // namespace
