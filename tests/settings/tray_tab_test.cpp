// The Tray tab: the switch, what closing the window does, the glyph, its
// facing and its animation; which of them tell the tray item to redraw.
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "settings/facing_button.h"
#include "settings/settings_row.h"
#include "settings/tray_section.h"
#include "support/hand_edited_setting.h"
#include "settings_tab_rig.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Adds to the rig a way to reach the tray section, a count of redraw posts and a way to pick from
// a menu as a user would.
class TrayTabTest : public SettingsTabRig {
protected:
    // The argument counts only when this call builds the screen; with a screen already there it is
    // ignored. To change the host for a new section, reset screen_ first.
    TraySection& tray(bool trayHostPresent = true) {
        if (!screen_) screen(SettingsTab::menuBar, trayHostPresent);
        return *find<TraySection>(QStringLiteral("traySection"));
    }
    // How often the tray item was told to redraw.
    int redraws() const {
        // The first argument of each recorded signal is the command's name; posts under other
        // names are not counted.
        return static_cast<int>(std::ranges::count_if(
            posted_, [](const QList<QVariant>& post) { return post.at(0).toString() == "orlune.menuBarIconChanged"; }));
    }
    // setCurrentIndex does not emit activated, which Qt keeps for a user's pick, so a listener to
    // that signal would miss the choice without the extra call. A failed assertion leaves only
    // this helper, and the test goes on.
    void choose(QComboBox* box, const QString& label) {
        const int index = box->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        box->setCurrentIndex(index);
        box->activated(index);  // as the pop-up does
    }

    // Made after the base class's models_, which it listens to, and destroyed before it. It
    // records from before the tab is built, so anything posted while opening the tab would raise
    // the counts too.
    QSignalSpy posted_{&models_.commands, &AppCommands::posted};
};

TEST_F(TrayTabTest, EachControlWritesItsSettingAndOnlyTheLooksPostARedraw) {
    TraySection& section = tray();
    ASSERT_TRUE(models_.preferences.menuBarEnabled());

    // Cat comes first because it is a glyph that can turn: the facing button clicked next is
    // hidden for glyphs that cannot.
    choose(section.glyphPicker(), QStringLiteral("Cat"));
    EXPECT_EQ(models_.preferences.menuBarIcon(), MenuBarIcon::cat);
    EXPECT_EQ(redraws(), 1) << "glyph";

    // The facing is read first and compared as a change, so the test does not depend on which way
    // the default looks.
    const bool facing = models_.preferences.menuBarFacesLeft();
    QTest::mouseClick(section.facingButton(), Qt::LeftButton);
    EXPECT_EQ(models_.preferences.menuBarFacesLeft(), !facing);
    EXPECT_EQ(redraws(), 2) << "facing";

    choose(section.row("Animation")->menuBox(), QStringLiteral("On"));
    EXPECT_TRUE(models_.preferences.menuBarAnimates());
    EXPECT_EQ(redraws(), 3) << "animation";

    choose(section.row("When the window closes")->menuBox(), QStringLiteral("Quit Orlune"));
    EXPECT_EQ(models_.preferences.onClose(), OnClose::quit);
    // Left until last, because switching the item off hides the other rows.
    QTest::mouseClick(section.row("Show in the tray")->switchButton(), Qt::LeftButton);
    EXPECT_FALSE(models_.preferences.menuBarEnabled());
    EXPECT_EQ(redraws(), 3) << "the switch and the window choice post nothing";
    // Counts posts of every name, so the two last controls are shown to send no other command
    // either.
    EXPECT_EQ(posted_.count(), 3);
}

TEST_F(TrayTabTest, SwitchedOffTheCardHoldsTheSwitchAlone) {
    TraySection& section = tray();
    EXPECT_EQ(section.visibleRows().size(), 3);
    EXPECT_TRUE(section.iconRow()->isVisibleTo(&section));
    // Set through the preferences rather than the switch, so the section has to follow the model.
    models_.preferences.setMenuBarEnabled(false);
    ASSERT_EQ(section.visibleRows().size(), 1);
    EXPECT_EQ(section.visibleRows().at(0)->title(), QStringLiteral("Show in the tray"));
    EXPECT_FALSE(section.iconRow()->isVisibleTo(&section));
    models_.preferences.setMenuBarEnabled(true);
    EXPECT_EQ(section.visibleRows().size(), 3) << "back with the values they had";
}

TEST_F(TrayTabTest, OnlyAnExactQuitQuits) {
    // Only the exact text "quit" means quitting. "Quit" with a capital and "bogus" both fall back
    // to keeping the application running, just as "menuBar" reads.
    for (const auto& [stored, shown] : std::vector<std::pair<QString, QString>>{
             {"quit", "Quit Orlune"}, {"menuBar", "Keep running in the tray"}, {"bogus", "Keep running in the tray"},
             {"Quit", "Keep running in the tray"}}) {
        // Stored as a hand edit could leave it, and announced as the store would.
        editSettingByHand(QStringLiteral("onClose"), stored);
        // A hand edit goes past the setter and so emits nothing. In the first round the section is
        // built after the edit, but from the second on it already exists and needs this signal to
        // read the setting again.
        Q_EMIT models_.preferences.onCloseChanged(models_.preferences.onClose());
        EXPECT_EQ(tray().row("When the window closes")->menuBox()->currentText(), shown) << stored.toStdString();
    }
}

TEST_F(TrayTabTest, AnUnknownGlyphShowsTamselWithoutAFacingButton) {
    // Edited before the section is built, so the unknown text is what it starts from.
    editSettingByHand(QStringLiteral("menuBarIcon"), QStringLiteral("zebra"));
    TraySection& section = tray();
    EXPECT_EQ(section.glyphPicker()->currentText(), QStringLiteral("Tamsel"));
    EXPECT_FALSE(section.facingButton()->isVisibleTo(&section));
}

TEST_F(TrayTabTest, FilmWhileFacingLeftHidesTheButtonAndCatBringsItBackMirrored) {
    models_.preferences.setMenuBarFacesLeft(true);
    TraySection& section = tray();
    choose(section.glyphPicker(), QStringLiteral("Film"));
    EXPECT_FALSE(section.facingButton()->isVisibleTo(&section));
    EXPECT_TRUE(models_.preferences.menuBarFacesLeft()) << "choosing a glyph keeps the facing";

    choose(section.glyphPicker(), QStringLiteral("Cat"));
    FacingButton* button = section.facingButton();
    EXPECT_TRUE(button->isVisibleTo(&section));
    const QImage cat = TraySection::preview(MenuBarIcon::cat);
    ASSERT_FALSE(cat.isNull()) << "the cat's first frame ships with the application";
    // The stored frame faces right, so facing left shows it flipped across its width and not its
    // height. The click below turns it back to the frame as it is.
    EXPECT_EQ(button->shownFrame(), cat.mirrored(true, false));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Facing left \u2014 click to turn round"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->shownFrame(), cat);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Facing right \u2014 click to turn round"));
}

TEST_F(TrayTabTest, TheGlyphsAreListedInOrderAndOnlyWalkersTurn) {
    QStringList labels;
    for (int index = 0; index < tray().glyphPicker()->count(); ++index) labels << tray().glyphPicker()->itemText(index);
    EXPECT_EQ(labels, (QStringList{"Tamsel", "Film", "Cat", "Beagle", "Horse", "Frog", "Bench press", "Cycling", "Hiking"}));
    QStringList turning;
    // Of the nine glyphs, six turn; Tamsel, Film and Bench press do not. The list holds raw
    // values, not the labels compared above.
    for (const MenuBarIcon icon : kAllMenuBarIcons)
        if (TraySection::canTurn(icon)) turning << toRaw(icon);
    EXPECT_EQ(turning, (QStringList{"cat", "beagle", "horse", "frog", "bike", "hike"}));
}

TEST_F(TrayTabTest, AMissingFrameShowsTheWalkingFigure) {
    FacingButton button;
    // An image read from a path that does not exist is null, and that is what makes the button
    // draw its fallback. The next call, with a real frame, must end it.
    button.setGlyph(QImage(QStringLiteral("/nowhere/Runners/cat/cat-0.png")), true);
    EXPECT_TRUE(button.showsFallback());
    button.setGlyph(TraySection::preview(MenuBarIcon::horse), false);
    EXPECT_FALSE(button.showsFallback());
}

TEST_F(TrayTabTest, WithoutATrayHostTheFootnoteSaysWhyNothingShows) {
    EXPECT_FALSE(tray(true).hostNote()->isVisibleTo(&tray()));
    // Without this, tray(false) would return the existing section, made with a host present.
    // References to the old section end here.
    screen_.reset();
    TraySection& without = tray(false);
    EXPECT_TRUE(without.hostNote()->isVisibleTo(&without));
    EXPECT_EQ(without.hostNote()->text(), QStringLiteral("This desktop shows no tray icons, so the item stays hidden."));

    // A tray host that comes or goes while the tab shows is followed at once.
    screen_->setTrayHostPresent(true);
    // The same reference is used after each change, so the section must be updated in place and
    // not rebuilt.
    EXPECT_FALSE(without.hostNote()->isVisibleTo(&without));
    screen_->setTrayHostPresent(false);
    EXPECT_TRUE(without.hostNote()->isVisibleTo(&without));
}

}  // namespace
