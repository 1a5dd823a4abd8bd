// The Look tab: theme, navigation, backdrop, the accent and tray-runner
// colours through the application's colour panel, and the shutter sound.
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "settings/appearance_section.h"
#include "settings/backdrop_row.h"
#include "settings/colour_choice_row.h"
#include "settings/settings_row.h"
#include "settings/swatch_button.h"
#include "settings_tab_rig.h"
#include "support/spin_until.h"
#include "ui/controls/accent_tick.h"
#include "ui/controls/choice_capsule.h"
#include "ui/controls/colour_panel.h"
#include "ui/painting/palette.h"

#include <QColorDialog>
#include <QLabel>

#include <algorithm>

namespace {

// The Look tab over the palette, which follows the appearance and accent
// settings as the application makes it do.
class LookTabTest : public SettingsTabRig {
protected:
    void SetUp() override {
        // Set before the signals are connected, so each test starts from the same accent whatever
        // the default is.
        models_.preferences.setAccentChoice(AccentChoice::orlune);
        const auto follow = [this] {
            Palette::setColorScheme(models_.preferences.panelColorScheme());
            // Read as a raw stored value because an invalid QVariant tells "never set" apart from
            // a stored string. Only the unset case becomes nullopt.
            const QVariant custom = models_.preferences.storedValue(QLatin1String(PreferenceKeys::accentCustom));
            Palette::setAccentSettings(models_.preferences.accentChoice(),
                                       custom.isValid() ? std::optional(custom.toString()) : std::nullopt);
        };
        // Called once by hand, since the signals below report later changes only and the palette
        // would otherwise keep its earlier settings.
        follow();
        QObject::connect(&models_.preferences, &AppPreferences::panelColorSchemeChanged, follow);
        QObject::connect(&models_.preferences, &AppPreferences::accentChoiceChanged, follow);
        QObject::connect(&models_.preferences, &AppPreferences::accentCustomChanged, follow);
        // The spies are built with the fixture, before SetUp runs, so a tick caused by the first
        // follow() has to be dropped for the tests to count from zero.
        ticks_.clear();
    }
    // The palette is shared by the process, so its scheme and accent are put back for the next
    // test. The screen goes first and so does not follow that reset. The panel pointer is checked
    // because a test that never opened the panel may have none.
    void TearDown() override {
        screen_.reset();
        if (models_.colours.panel()) models_.colours.panel()->close();
        Palette::setColorScheme(ColorScheme::light);
        Palette::setAccentSettings(AccentChoice::orlune, std::nullopt);
    }

    // Creates the screen on the first call and only resizes it on later ones. The section is
    // looked up by object name, so renaming that object breaks every test here.
    AppearanceSection& look(int width = 760) {
        if (!screen_) screen(SettingsTab::look);
        screen_->resize(width, 900);
        return *find<AppearanceSection>(QStringLiteral("appearanceSection"));
    }
    // Gives the index of the first chosen chip, or -1 if none is: with only the middle one of
    // three chosen, the result is 1. A second chosen chip would go unnoticed.
    static int lit(const QList<SwatchButton*>& chips) {
        const auto found = std::ranges::find_if(chips, &SwatchButton::isChosen);
        return found == chips.end() ? -1 : static_cast<int>(found - chips.begin());
    }
    static QStringList names(const QList<SwatchButton*>& chips) {
        QStringList texts;
        for (const SwatchButton* chip : chips) texts << chip->text();
        return texts;
    }
    // The colour of the chip's swatch outline, left of its middle.
    static QColor outline(SwatchButton* chip) {
        const QImage picture = chip->grab().toImage();
        const QRectF swatch = chip->swatchRect();
        // One pixel in from the left edge at half height lands on the outline rather than the
        // fill. Chip coordinates serve directly as picture coordinates, which holds at a device
        // pixel ratio of 1.
        return picture.pixelColor(QPoint(static_cast<int>(swatch.left()) + 1, static_cast<int>(swatch.center().y())));
    }
    static QColor fill(SwatchButton* chip) { return chip->grab().toImage().pixelColor(chip->swatchRect().center().toPoint()); }
    // Counts only the posts that ask for the tray icon to be redrawn; other commands in the spy
    // are passed over.
    int redraws() const {
        return static_cast<int>(std::ranges::count_if(posted_, [](const QList<QVariant>& post) {
            return post.at(0).toString() == QLatin1String("orlune.menuBarIconChanged");
        }));
    }
    // Changes the colour the way a user's choice in the dialog does, through its change signal.
    // The panel must have been opened before, or the pointer may be null.
    void pick(const QColor& colour) { models_.colours.panel()->setCurrentColor(colour); }

    // Both spies can be set up here because the base class, which provides models_, is built
    // before the members of this class.
    QSignalSpy posted_{&models_.commands, &AppCommands::posted};
    QSignalSpy ticks_{&Palette::accentTick(), &AccentTick::versionChanged};
};

TEST_F(LookTabTest, TheThemeNavigationAndSoundStoreAndTheWindowFollows) {
    AppearanceSection& section = look();
    EXPECT_EQ(section.themeRow()->chips().at(2)->text(), QStringLiteral("DARK"));
    QTest::mouseClick(section.themeRow()->chips().at(2), Qt::LeftButton);
    EXPECT_EQ(models_.preferences.appearance(), Appearance::dark);
    // Checks the whole chain: the click stores the appearance, the preference signals, follow()
    // hands the scheme to the palette, and the screen takes it over.
    EXPECT_EQ(Palette::colorSchemeOf(screen_.get()), ColorScheme::dark);
    EXPECT_EQ(section.themeRow()->choices()->selected(), 2);

    QTest::mouseClick(section.navigationRow()->chips().at(1), Qt::LeftButton);
    EXPECT_EQ(models_.preferences.navigationPlacement(), NavigationPlacement::side);

    auto* shutter = SettingsRow::named(screen_->column()->findChildren<SettingsRow*>(), QStringLiteral("Shutter sound"));
    ASSERT_NE(shutter, nullptr);
    QTest::mouseClick(shutter->switchButton(), Qt::LeftButton);
    EXPECT_TRUE(models_.state.shutterSound());
    // Changed behind the row's back, so the switch can only be right if the row listens to the
    // state.
    models_.state.setShutterSound(false);
    EXPECT_FALSE(shutter->switchButton()->isChecked()) << "follows the state";
}

TEST_F(LookTabTest, TheTilesRunPlainToWallpaperOnOneLineInTheNarrowestWindow) {
    BackdropRow* row = look(600).backdropRow();
    // The window's new width reaches the row through the window system's events.
    ASSERT_TRUE(spinUntil([&] { return row->width() < 600; })) << row->width();
    const QList<SwatchButton*> tiles = row->tiles();
    EXPECT_EQ(names(tiles), (QStringList{"Plain", "Sunrise", "Dusk", "Bloom", "Ember", "Orchid", "Mint", "Graphite",
                                         "Wallpaper"}));
    for (SwatchButton* tile : tiles) {
        EXPECT_EQ(tile->toolTip(), tile->text());
        // An equal top edge for each tile is what proves a single line; the check on the last
        // tile's right edge below proves that the line also fits.
        EXPECT_EQ(tile->y(), tiles.front()->y()) << tile->text().toStdString();
        EXPECT_TRUE(tile->isVisible());
    }
    EXPECT_LE(tiles.back()->geometry().right(), row->width()) << "the strip neither wraps nor is cut";
    EXPECT_EQ(lit(tiles), 0) << "plain by default";

    QTest::mouseClick(tiles.at(1), Qt::LeftButton);
    EXPECT_EQ(models_.preferences.backdrop(), Backdrop::sunrise);
    EXPECT_EQ(lit(tiles), 1);
    EXPECT_EQ(outline(tiles.at(1)).rgb(), Palette::accent().rgb());
    QTest::mouseClick(tiles.at(1), Qt::LeftButton);
    EXPECT_EQ(lit(tiles), 1) << "pressed again, it stays lit";
}

TEST_F(LookTabTest, TheChipsSayWhatTheChoiceMeans) {
    AppearanceSection& section = look();
    ColourChoiceRow* accent = section.accentRow();
    ColourChoiceRow* runner = section.runnerTintRow();
    EXPECT_EQ(names(accent->chips()), (QStringList{"Match system", "Orlune", "Custom"}));
    EXPECT_EQ(names(runner->chips()), (QStringList{"Tray", "Accent", "Custom"}));
    EXPECT_EQ(accent->customChip()->toolTip(), QStringLiteral("Pick a colour"));
    const struct {
        AccentChoice choice;
        int lit;
        const char* says;
    } accents[] = {
        {AccentChoice::system, 0, "Follows your desktop's highlight colour."},
        {AccentChoice::orlune, 1, "The app's own yellow."},
        {AccentChoice::custom, 2, "Click the Custom swatch again to change the colour."},
    };
    // The choice is set in the preferences rather than clicked, so this also checks that the chips
    // and the description follow a change made elsewhere.
    for (const auto& row : accents) {
        models_.preferences.setAccentChoice(row.choice);
        EXPECT_EQ(lit(accent->chips()), row.lit) << row.lit;
        EXPECT_EQ(accent->description()->text(), QString::fromLatin1(row.says)) << row.lit;
    }
    EXPECT_EQ(lit(runner->chips()), 0) << "the tray's own look by default";
    EXPECT_EQ(runner->description()->text(),
              QStringLiteral("Matches your desktop's light or dark style, so it reads on the tray."));
}

TEST_F(LookTabTest, AChipStoresAndOnlyARealAccentChangeTicks) {
    ColourChoiceRow* accent = look().accentRow();
    // The tick counts below need two different colours: if the desktop's accent happened to be the
    // app's yellow, switching between them would change nothing and no tick would come.
    ASSERT_NE(Palette::systemAccent().rgb(), Palette::orluneYellow().rgb());
    QTest::mouseClick(accent->chips().at(0), Qt::LeftButton);
    EXPECT_EQ(models_.preferences.accentChoice(), AccentChoice::system);
    QTest::mouseClick(accent->chips().at(1), Qt::LeftButton);
    EXPECT_EQ(models_.preferences.accentChoice(), AccentChoice::orlune);
    // The start is Orlune, so going to the system accent is one tick and coming back is the
    // second.
    EXPECT_EQ(ticks_.count(), 2);
    QTest::mouseClick(accent->chips().at(1), Qt::LeftButton);
    EXPECT_EQ(ticks_.count(), 2) << "the lit chip again changes nothing";
    EXPECT_EQ(posted_.count(), 0);
}

TEST_F(LookTabTest, EachRunnerChipPressPostsOnce) {
    ColourChoiceRow* runner = look().runnerTintRow();
    QTest::mouseClick(runner->chips().at(1), Qt::LeftButton);
    EXPECT_EQ(models_.preferences.runnerTint(), RunnerTint::accent);
    QTest::mouseClick(runner->chips().at(1), Qt::LeftButton);
    QTest::mouseClick(runner->chips().at(0), Qt::LeftButton);
    EXPECT_EQ(models_.preferences.runnerTint(), RunnerTint::system);
    // Three presses but only two changes of value: accent, accent again, then tray. Unlike the
    // accent row, pressing the lit chip here still posts a redraw.
    EXPECT_EQ(redraws(), 3);
    EXPECT_EQ(ticks_.count(), 0);
}

TEST_F(LookTabTest, PicksGoToTheRowThatOpenedThePanelLast) {
    AppearanceSection& section = look();
    ColourChoiceRow* accent = section.accentRow();
    ColourChoiceRow* runner = section.runnerTintRow();
    QSignalSpy customWrites(&models_.preferences, &AppPreferences::accentCustomChanged);

    QTest::mouseClick(accent->customChip(), Qt::LeftButton);
    ASSERT_NE(models_.colours.panel(), nullptr);
    EXPECT_TRUE(models_.colours.panel()->isVisible());
    EXPECT_FALSE(models_.colours.panel()->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(models_.preferences.accentChoice(), AccentChoice::orlune) << "opening chooses nothing";
    pick(Qt::red);
    EXPECT_EQ(models_.preferences.accentCustom(), QStringLiteral("FF0000"));
    EXPECT_EQ(models_.preferences.accentChoice(), AccentChoice::custom);
    // The pick stores both a colour and a choice, and follow() listens to both signals, yet the
    // accent as drawn changes only once.
    EXPECT_EQ(ticks_.count(), 1);
    EXPECT_EQ(outline(accent->customChip()).rgb(), QColor(Qt::red).rgb()) << "drawn in the new accent";

    // A drag through the panel: one write a colour.
    for (const QColor& colour : {QColor(0x10, 0x20, 0x30), QColor(0x20, 0x30, 0x40), QColor(0x30, 0x40, 0x50)})
        pick(colour);
    // Red and the three colours of the drag make four writes, so no step is merged or written
    // twice.
    EXPECT_EQ(customWrites.count(), 4);
    EXPECT_EQ(models_.preferences.accentCustom(), QStringLiteral("304050"));
    EXPECT_EQ(posted_.count(), 0);

    // Opening the same panel from the other row moves its target. From here on a pick must reach
    // the runner's settings and leave the accent's alone.
    QTest::mouseClick(runner->customChip(), Qt::LeftButton);
    pick(QColor(0x00, 0x80, 0xFF));
    // Stored as six hex digits without a leading hash, keeping the zeros in front: 0x00, 0x80,
    // 0xFF becomes 0080FF.
    EXPECT_EQ(models_.preferences.runnerColour(), QStringLiteral("0080FF"));
    EXPECT_EQ(models_.preferences.runnerTint(), RunnerTint::custom);
    EXPECT_EQ(redraws(), 1);
    EXPECT_EQ(models_.preferences.accentCustom(), QStringLiteral("304050")) << "the accent keeps its colour";
    EXPECT_EQ(lit(runner->chips()), 2);
}

TEST_F(LookTabTest, ClosingThePanelWithoutAPickChangesNothing) {
    ColourChoiceRow* accent = look().accentRow();
    QSignalSpy writes(&models_.preferences, &AppPreferences::accentCustomChanged);
    QTest::mouseClick(accent->customChip(), Qt::LeftButton);
    models_.colours.panel()->close();
    EXPECT_EQ(models_.preferences.accentChoice(), AccentChoice::orlune);
    EXPECT_EQ(lit(accent->chips()), 1);
    // No write at all, not even of the colour the panel opened with, so closing does not count as
    // a pick.
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(ticks_.count(), 0);
}

}  // namespace
