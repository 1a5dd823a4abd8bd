// The "Hide desktop icons" row promises only what the desktop lets us do:
// where there is no way to hide the icons it is disabled, says so, and keeps
// the stored setting.
#include "screen_tab_rig.h"
#include "screen_ui/screen_screen.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs a table of desktop names and installed tools through the settings tab. For each case the
// inputs are set first, a DesktopHygiene is built from them, and tabOn() then builds the tab
// around it; the row and its switch are looked up by object name. The window and the capture fake
// last for the whole test, a tab and its DesktopHygiene for one case only.
class HideIconsRowTest : public ::testing::Test, public ScreenTabRig {
protected:
    // The tab on a desktop named as XDG_CURRENT_DESKTOP would name it.
    std::unique_ptr<ScreenScreen> tabOn(DesktopHygiene& tidying) {
        ScreenScreen::Hooks hooks;
        hooks.picker = [] { return std::make_unique<FakeRegionPicker>(); };
        hooks.nativeDialogs = false;
        auto tab = std::make_unique<ScreenScreen>(
            ScreenScreen::Models{recorder, gallery, library, state, thumbnails, profiles, preferences, commands,
                                 tidying, capture},
            std::move(hooks), &window);
        window.resize(760, 1400);
        tab->resize(window.size());
        window.show();
        return tab;
    }

    static QStringList texts(const QWidget* row) {
        // Takes labels at every depth, hidden ones too, so the checks depend neither on the row's
        // layout nor on the order of its labels.
        QStringList all;
        for (const QLabel* label : row->findChildren<QLabel*>()) all << label->text();
        return all;
    }

    FakeScreenCaptureService capture;
    QWidget window;
};

TEST_F(HideIconsRowTest, TheRowIsDisabledAndSaysSoWhereTheDesktopCannotHideIcons) {
    struct Case {
        QByteArray desktop;
        bool available;
        QSet<QString> installed{QStringLiteral("gsettings"), QStringLiteral("xfconf-query")};
    };
    // With both tools installed XFCE and MATE can hide icons. The last two entries take one tool
    // away and show which one counts: XFCE needs xfconf-query, MATE needs gsettings.
    const std::vector<Case> cases{
        {"GNOME", false},
        {"ubuntu:GNOME", false},
        {"KDE", false},
        {"", false},
        {"XFCE", true},
        {"MATE", true},
        {"X-Cinnamon", true},
        {"XFCE", false, {QStringLiteral("gsettings")}},
        {"MATE", false, {QStringLiteral("xfconf-query")}},
    };
    const QString unavailable = QStringLiteral("Not available on this desktop.");
    const QString promise = QStringLiteral("Clears the desktop now, and for recordings");
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::fromUtf8(c.desktop) + QStringLiteral(" with ") + QStringList(c.installed.values()).join(u','))
                         .toStdString());
        runner.installed = c.installed;
        // Stored as true before the tab is built, so a click that got through to the switch would
        // show as a change to false.
        preferences.setHidesDesktopIcons(true);
        // Declared before the tab, so it is destroyed after the tab that was given it.
        DesktopHygiene tidying(runner, DesktopHygiene::defaultStateFile(), c.desktop);
        const std::unique_ptr<ScreenScreen> tab = tabOn(tidying);
        auto* row = tab->findChild<QWidget*>(QStringLiteral("hideDesktopIcons"));
        ASSERT_NE(row, nullptr);
        auto* toggle = row->findChild<QAbstractButton*>(QStringLiteral("hideDesktopIconsSwitch"));
        ASSERT_NE(toggle, nullptr);

        EXPECT_EQ(row->isEnabled(), c.available);
        // QStringList::contains compares whole strings, so a label must carry exactly this text
        // and nothing more.
        EXPECT_TRUE(texts(row).contains(c.available ? promise : unavailable)) << texts(row).join(u'|').toStdString();
        EXPECT_FALSE(texts(row).contains(c.available ? unavailable : promise));
        EXPECT_TRUE(toggle->isChecked()) << "the switch shows the stored setting";

        if (!c.available) {
            QTest::mouseClick(toggle, Qt::LeftButton);
            EXPECT_TRUE(preferences.hidesDesktopIcons()) << "the setting keeps its stored value";
            EXPECT_TRUE(toggle->isChecked());
            // Idle first, then take(): a command that the click had started would otherwise be
            // missed while still under way.
            EXPECT_TRUE(spinUntil([&tidying] { return !tidying.isBusy(); }));
            EXPECT_TRUE(runner.take().empty());
        }
    }
}

}  // namespace
