// A settings file edited by hand (or written by another build) may hold a
// choice under a text this build does not know. The Look tab then lights no
// chip or tile of that choice, and its line says what is drawn, while the
// window draws the default; choosing one writes its text over the unknown one.
#include "core/app_preferences.h"
#include "settings/app_icon/icon_picker.h"
#include "settings/appearance_section.h"
#include "settings/backdrop_row.h"
#include "settings/colour_choice_row.h"
#include "settings/settings_row.h"
#include "settings/swatch_button.h"
#include "settings_tab_rig.h"
#include "support/hand_edited_setting.h"
#include "support/spin_until.h"
#include "ui/controls/choice_capsule.h"
#include "ui/painting/palette.h"

#include <QAbstractButton>
#include <QLabel>

#include <algorithm>
#include <functional>

namespace {

// One of the six choices: its key, which of its chips or tiles is lit (-1
// for none), how to press one, and which to press: the default's, whose
// value reads the same before and after.
struct Choice {
    // Used both to write the setting by hand and to read back what is stored.
    const char* key;
    // Takes both the section and the picker, though each choice needs one of them, so that the
    // icon choice fits the same table as the five in the section.
    std::function<int(AppearanceSection&, IconPicker&)> lit;
    std::function<QAbstractButton*(AppearanceSection&, IconPicker&, int)> chip;
    // An index into the buttons chip picks from, and also what lit must return once that button is
    // pressed.
    int defaultChip;
    // The text the press must leave in the store.
    const char* defaultText;
};

// Gives the index of the first button for which the given member function is true, or -1 when
// there is none or the list is empty. With the second of three lit, the answer is 1.
template <typename Button>
int litAmong(const QList<Button*>& buttons, bool (Button::*on)() const) {
    const auto found = std::ranges::find_if(buttons, [on](const Button* button) { return (button->*on)(); });
    return found == buttons.end() ? -1 : static_cast<int>(found - buttons.begin());
}

// Swatch rows are asked chip by chip, whereas the theme and navigation rows report their selected
// index themselves.
int litSwatch(const QList<SwatchButton*>& chips) { return litAmong(chips, &SwatchButton::isChosen); }

// The default is not always the first chip: accent chip 0 stores "system" and chip 1 the default
// "orlune", so each entry names its own index.
const Choice kChoices[] = {
    {"appearance", [](AppearanceSection& look, IconPicker&) { return look.themeRow()->choices()->selected(); },
     [](AppearanceSection& look, IconPicker&, int index) -> QAbstractButton* {
         return look.themeRow()->chips().at(index);
     },
     1, "system"},
    {"navigationPlacement",
     [](AppearanceSection& look, IconPicker&) { return look.navigationRow()->choices()->selected(); },
     [](AppearanceSection& look, IconPicker&, int index) -> QAbstractButton* {
         return look.navigationRow()->chips().at(index);
     },
     0, "top"},
    {"backdrop", [](AppearanceSection& look, IconPicker&) { return litSwatch(look.backdropRow()->tiles()); },
     [](AppearanceSection& look, IconPicker&, int index) -> QAbstractButton* {
         return look.backdropRow()->tiles().at(index);
     },
     0, "plain"},
    {"accentChoice", [](AppearanceSection& look, IconPicker&) { return litSwatch(look.accentRow()->chips()); },
     [](AppearanceSection& look, IconPicker&, int index) -> QAbstractButton* {
         return look.accentRow()->chips().at(index);
     },
     1, "orlune"},
    {"runnerTint", [](AppearanceSection& look, IconPicker&) { return litSwatch(look.runnerTintRow()->chips()); },
     [](AppearanceSection& look, IconPicker&, int index) -> QAbstractButton* {
         return look.runnerTintRow()->chips().at(index);
     },
     0, "system"},
    {"selectedIcon",
     [](AppearanceSection&, IconPicker& icons) { return litAmong(icons.swatches(), &QAbstractButton::isChecked); },
     [](AppearanceSection&, IconPicker& icons, int index) { return icons.swatches().at(index); }, 0, "midnight"},
};

// Texts no choice has: nonsense, empty, a known one in capitals, one with a
// path in it.
const char* const kUnknownTexts[] = {"zebra", "", "Custom", "../rose"};

// Builds the Look tab afresh after each hand edit, and reads settings back as raw text.
class UnknownChoices : public SettingsTabRig {
protected:
    // The accent lives in Palette rather than in a screen or the models, so a choice made here
    // would colour later tests. The screen goes first, so that none is left showing when the
    // accent is put back.
    void TearDown() override {
        screen_.reset();
        Palette::setAccentSettings(AccentChoice::orlune, std::nullopt);
    }

    // Makes a new screen on each call, unlike the helpers of the other tabs, so the section is
    // built from what was just edited. References from an earlier call, the picker's included, are
    // dead afterwards.
    AppearanceSection& look() {
        screen(SettingsTab::look);
        return *find<AppearanceSection>(QStringLiteral("appearanceSection"));
    }
    // The icon card's picker, made once its pictures are read.
    IconPicker& icons() {
        // Needs look() to have run, since find searches the current screen. The condition stores
        // the pointer as it tests it, so picker is set as soon as the wait succeeds.
        IconPicker* picker = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (picker = find<IconPicker>(QStringLiteral("iconPicker"))) != nullptr; }));
        return *picker;
    }
    // Returns the text as stored, before it is turned into a choice; the typed getters would give
    // the default and hide an unknown text.
    QString stored(const char* key) const { return models_.preferences.storedValue(QLatin1String(key)).toString(); }
};

TEST_F(UnknownChoices, ATextNamingNoChoiceLightsNoChipOrTileAndTheLinesSayWhatIsDrawn) {
    for (const char* unknown : kUnknownTexts) {
        SCOPED_TRACE(unknown);
        for (const Choice& choice : kChoices) editSettingByHand(QLatin1String(choice.key), QString::fromUtf8(unknown));
        // G is not a hexadecimal digit, so this cannot be read as a colour.
        editSettingByHand(QStringLiteral("accentCustom"), QStringLiteral("GG0000"));
        AppearanceSection& section = look();
        IconPicker& picker = icons();
        // All six settings are unknown at once, and each is checked for two things: nothing is
        // lit, and opening the tab has not replaced the stored text with the default.
        for (const Choice& choice : kChoices) {
            EXPECT_EQ(choice.lit(section, picker), -1) << choice.key;
            EXPECT_EQ(stored(choice.key), QString::fromUtf8(unknown)) << choice.key << ": showing it writes nothing";
        }
        EXPECT_EQ(section.accentRow()->description()->text(), QStringLiteral("The app's own yellow."));
        EXPECT_EQ(section.runnerTintRow()->description()->text(),
                  QStringLiteral("A fixed colour, whichever way the tray goes."));
        // What the window draws meanwhile: each default.
        EXPECT_EQ(models_.preferences.appearance(), Appearance::system);
        // The navigation placement is the exception: an unknown text reads as no value at all,
        // where the other five getters return their default.
        EXPECT_EQ(models_.preferences.navigationPlacement(), std::nullopt);
        EXPECT_EQ(models_.preferences.backdrop(), Backdrop::plain);
        EXPECT_EQ(models_.preferences.accentChoice(), AccentChoice::orlune);
        EXPECT_EQ(models_.preferences.runnerTint(), RunnerTint::system);
        EXPECT_EQ(models_.preferences.selectedIcon(), AppIcon::midnight);
        // The chip is drawn into an image and the pixel at the centre of its swatch compared, so
        // this checks what is painted and not just what is stored.
        const QImage custom = section.accentRow()->customChip()->grab().toImage();
        EXPECT_EQ(custom.pixelColor(section.accentRow()->customChip()->swatchRect().center().toPoint()).rgb(),
                  Palette::orluneYellow().rgb())
            << "a custom colour that does not read shows as the brand yellow";
    }
}

TEST_F(UnknownChoices, ChoosingTheDefaultsChipWritesItsTextAndLightsIt) {
    // One setting at a time is made unknown; those of earlier rounds already hold their default's
    // text again.
    for (const Choice& choice : kChoices) {
        SCOPED_TRACE(choice.key);
        editSettingByHand(QLatin1String(choice.key), QStringLiteral("zebra"));
        AppearanceSection& section = look();
        IconPicker& picker = icons();
        ASSERT_EQ(choice.lit(section, picker), -1);
        // Pressing the default is the hard case. With "zebra" stored, the appearance already reads
        // as system, so code that skipped writing an unchanged value would leave "zebra" in place
        // and the chip dark.
        QTest::mouseClick(choice.chip(section, picker, choice.defaultChip), Qt::LeftButton);
        EXPECT_EQ(stored(choice.key), QLatin1String(choice.defaultText));
        // Asked of the same section without a rebuild, so the click itself must have lit the chip.
        EXPECT_EQ(choice.lit(section, picker), choice.defaultChip);
    }
}

TEST_F(UnknownChoices, TheRowsLinesFollowTheChoiceThatReplacesAnUnknownOne) {
    // Both settings are edited before the one screen is built, so both rows start from an unknown
    // text.
    editSettingByHand(QStringLiteral("accentChoice"), QStringLiteral("neon"));
    editSettingByHand(QStringLiteral("runnerTint"), QStringLiteral("neon"));
    AppearanceSection& section = look();
    // This press changes the accent as read, from the default orlune to system. For the runner
    // tint below, system is also the default, so its line must change although the value reads the
    // same.
    QTest::mouseClick(section.accentRow()->chips().at(0), Qt::LeftButton);
    EXPECT_EQ(stored("accentChoice"), QStringLiteral("system"));
    EXPECT_EQ(section.accentRow()->description()->text(), QStringLiteral("Follows your desktop's highlight colour."));
    QTest::mouseClick(section.runnerTintRow()->chips().at(0), Qt::LeftButton);
    EXPECT_EQ(stored("runnerTint"), QStringLiteral("system"));
    EXPECT_EQ(section.runnerTintRow()->description()->text(),
              QStringLiteral("Matches your desktop's light or dark style, so it reads on the tray."));
}

}  // namespace
