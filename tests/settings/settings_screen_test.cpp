/*
 * Checks the settings screen from outside: the tab it opens on, the titles in its tab bar, the
 * group captions in its column, and the app icon group while it loads. All tests but the caption
 * wrapping one, which builds a single group, make a SettingsScreen over the fixture's models,
 * drive it by setTab or a click, and read it back through tabBar(), column() and iconSwitcher().
 * The fixture sets the time scale to 0; the test that watches the capsule travel sets a slower one
 * of its own. Results that need the event loop are waited for.
 */
#include "core/time_scale.h"
#include "settings/settings_group.h"
#include "settings/settings_screen.h"
#include "settings/settings_tab.h"
#include "settings/settings_tab_bar.h"
#include "settings_models.h"
#include "support/spin_until.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

class SettingsScreenTest : public ::testing::Test {
protected:
    SettingsScreen::Models screenModels() { return models_.screenModels(); }

    // findChildren walks the whole tree below the column and takes hidden labels too, so a caption
    // counts here for as long as its label exists, not just while it can be seen.
    QStringList captions(const SettingsScreen& screen) {
        QStringList texts;
        for (const QLabel* label : screen.column()->findChildren<QLabel*>(QStringLiteral("sectionCaption")))
            texts << label->text();
        return texts;
    }

    // Declared before models_, so the scale is in force before the models are built and until
    // after they are destroyed.
    ScopedTimeScale instant_{0};
    SettingsModels models_;
};

TEST_F(SettingsScreenTest, ItOpensOnLookWithTheCapsuleUnderTheFirstButton) {
    SettingsScreen screen(screenModels());
    screen.resize(900, 700);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_EQ(screen.tab(), SettingsTab::look);
    // The button's geometry is a whole-pixel QRect, turned into a QRectF so that the two can be
    // compared exactly.
    EXPECT_EQ(screen.tabBar()->capsuleRect(), QRectF(screen.tabBar()->button(SettingsTab::look)->geometry()));
    EXPECT_TRUE(screen.tabBar()->button(SettingsTab::look)->isChecked());
}

TEST_F(SettingsScreenTest, TheTitlesAreTheRawValues) {
    SettingsScreen screen(screenModels());
    QStringList titles;
    for (const QAbstractButton* button : screen.tabBar()->buttons()) titles << button->text();
    EXPECT_EQ(titles, (QStringList{"Look", "Camera", "Tray", "Shortcuts", "About"}));
    // The raw value is the title, not the enumerator's name: access reads "Shortcuts". Parsing
    // needs the exact text, so "look" in small letters gives nullopt although "Look" is a title.
    EXPECT_EQ(toRaw(SettingsTab::access), QStringLiteral("Shortcuts"));
    EXPECT_EQ(settingsTabFromRaw(QStringLiteral("Shortcuts")), SettingsTab::access);
    EXPECT_EQ(settingsTabFromRaw(QStringLiteral("Menu Bar")), std::nullopt);
    EXPECT_EQ(settingsTabFromRaw(QStringLiteral("look")), std::nullopt);
}

TEST_F(SettingsScreenTest, EachTabShowsItsGroupsInOrderWithCaptionsInCapitals) {
    const std::vector<std::pair<SettingsTab, QStringList>> cases{
        {SettingsTab::look, {"APPEARANCE", "SOUND", "APP ICON"}},
        {SettingsTab::camera, {"CAPTURE", "MIRRORING", "MODES", "STORAGE"}},
        {SettingsTab::menuBar, {"TRAY"}},
        {SettingsTab::access, {"SHORTCUTS", "WIDGETS"}},
        {SettingsTab::about, {"GENERAL", "NOT AVAILABLE ON THIS COMPUTER", "ABOUT", "ORLUNE"}},
    };
    // One screen goes through all the cases, so a caption left over from the tab before would turn
    // up in the next list.
    SettingsScreen screen(screenModels());
    for (const auto& [tab, expected] : cases) {
        screen.setTab(tab);
        EXPECT_EQ(captions(screen), expected) << toRaw(tab).toStdString();
    }
}

TEST_F(SettingsScreenTest, ALongCaptionWrapsInsteadOfBeingCut) {
    QWidget parent;
    // The group is made as a child of parent, which lives on the stack and deletes it at the end
    // of the test.
    QWidget* group = SettingsGroup::section(
        QStringLiteral("A caption long enough that it cannot possibly fit on one line of this narrow column"),
        nullptr, &parent);
    auto* caption = group->findChild<QLabel*>(QStringLiteral("sectionCaption"));
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(caption->wordWrap());
    const int oneLine = caption->fontMetrics().height();
    EXPECT_GE(caption->heightForWidth(200), 2 * oneLine);
    auto* layout = new QVBoxLayout(&parent);
    layout->addWidget(group);
    layout->addStretch(1);
    parent.resize(200, 400);
    parent.show();
    // The layout gives the label its height only as events are handled, so this waits instead of
    // reading it once.
    QTRY_VERIFY_WITH_TIMEOUT(caption->height() >= 2 * oneLine, 30000);
    // Measured at the width the label really got, which margins may make narrower than the 200 of
    // the window and so need more lines.
    EXPECT_GE(caption->height(), caption->heightForWidth(caption->width())) << "never cut vertically";
}

TEST_F(SettingsScreenTest, LookToAboutMovesTheCapsuleOneWayOnOneSpring) {
    // Slowed, so that even a busy machine turns its event loop several times
    // while the capsule is between its ends.
    ScopedTimeScale slowed(4);
    SettingsScreen screen(screenModels());
    screen.resize(900, 700);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    SettingsTabBar& bar = *screen.tabBar();
    const double start = bar.capsuleRect().x();
    QTest::mouseClick(bar.button(SettingsTab::about), Qt::LeftButton);
    EXPECT_EQ(screen.tab(), SettingsTab::about);
    // Where the capsule stands at each turn of the event loop until it rests.
    std::vector<double> xs{start};
    // The condition records a position before it asks whether the slide is over, so the last entry
    // is where the capsule rests.
    ASSERT_TRUE(spinUntil([&] {
        xs.push_back(bar.capsuleRect().x());
        return !bar.isSliding();
    }));
    // About lies to the right of Look, so x may only grow. Equal neighbours pass, but a spring
    // that overshot and came back would break the order.
    EXPECT_TRUE(std::ranges::is_sorted(xs));
    // The set drops repeated positions. A jump would leave two, the start and the end; more than
    // three means at least two were seen in between.
    EXPECT_GT(std::set<double>(xs.begin(), xs.end()).size(), 3u) << "it slides, not jumps";
    EXPECT_DOUBLE_EQ(xs.back(), bar.button(SettingsTab::about)->geometry().x());
}

TEST_F(SettingsScreenTest, TheAppIconGroupShowsTheBusyDotsUntilThePicturesAreRead) {
    SettingsScreen screen(screenModels());
    // Looked for before the event loop has turned, while the pictures cannot yet have been
    // delivered through it.
    EXPECT_NE(screen.column()->findChild<QWidget*>(QStringLiteral("iconsLoading")), nullptr);
    EXPECT_EQ(screen.iconSwitcher(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(screen.iconSwitcher() != nullptr, 30000);
    EXPECT_EQ(screen.column()->findChild<QWidget*>(QStringLiteral("iconsLoading")), nullptr);
    EXPECT_NE(screen.column()->findChild<QWidget*>(QStringLiteral("iconPicker")), nullptr);
}

}  // namespace
