/*
 * Checks how colours are read from and written as hex text, how the accent and the light or dark
 * scheme are resolved, and how a shared colour panel delivers picks. Hex parsing and accent choice
 * run from tables, one row per test; the rest are single scenarios. The accent settings and the
 * application's scheme are set through static Palette calls and outlive a test, so the accent test
 * sets its own starting point and puts the brand colour back. The panel tests drive the dialog's
 * current colour in place of a user and watch which requester is named.
 */
#include "ui/controls/accent_tick.h"
#include "ui/painting/hex_color.h"
#include "ui/painting/palette.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct HexCase {
    const char* text;
    // Empty when the text must be refused; otherwise red, green and blue from 0 to 255.
    std::optional<std::array<int, 3>> rgb;
};

class HexParsing : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexParsing, ReadsOnlySixHexDigits) {
    const HexCase& c = GetParam();
    const std::optional<QColor> color = colorFromHex(QString::fromUtf8(c.text));
    // Stops the row on a mismatch, so the checks below never dereference an empty c.rgb.
    ASSERT_EQ(color.has_value(), c.rgb.has_value()) << c.text;
    if (!color) return;
    EXPECT_EQ(color->red(), (*c.rgb)[0]);
    EXPECT_EQ(color->green(), (*c.rgb)[1]);
    EXPECT_EQ(color->blue(), (*c.rgb)[2]);
    EXPECT_EQ(color->alpha(), 255);
}

constexpr std::array<int, 3> kYellow{255, 214, 41};

// Spaces, tabs and any number of # signs, even inside the digits, are dropped before six
// characters are required. A newline is not dropped, so "FFD629\n" is refused. One leading plus
// counts as a character but adds no value: "+FFD62" reads as 0x0FFD62, which is 15, 253, 98. A
// minus, a second plus or a 0x prefix fails although the length is six.
INSTANTIATE_TEST_SUITE_P(Table, HexParsing,
                         ::testing::Values(HexCase{"#ffd629", kYellow}, HexCase{"FFD629", kYellow},
                                           HexCase{"  FFD629\t ", kYellow}, HexCase{"##FFD629", kYellow},
                                           HexCase{"FF#D629", kYellow}, HexCase{"+FFD62", std::array{0x0F, 0xFD, 0x62}},
                                           HexCase{"1a2b3c", std::array{0x1A, 0x2B, 0x3C}},
                                           HexCase{"FFD62", std::nullopt}, HexCase{"FFD6290", std::nullopt},
                                           HexCase{"GHIJKL", std::nullopt}, HexCase{"", std::nullopt},
                                           HexCase{"FFD629\n", std::nullopt}, HexCase{"-FFD62", std::nullopt},
                                           HexCase{"++FFD6", std::nullopt}, HexCase{"0xFFD6", std::nullopt}));

TEST(HexString, WritesSixUpperCaseDigits) {
    EXPECT_EQ(hexString(Palette::orluneYellow()), QStringLiteral("FFD629"));
    EXPECT_EQ(hexString(*colorFromHex(QStringLiteral("1a2b3c"))), QStringLiteral("1A2B3C"));
    EXPECT_EQ(hexString(QColor(0, 0, 0)), QStringLiteral("000000"));
    // An invalid colour is written as the system yellow, never as garbage.
    EXPECT_EQ(hexString(QColor()), QStringLiteral("FFCC00"));
}

// Components outside 0 to 1 make Qt keep an extended-range colour. Only the shape of the text is
// checked here, six characters that parse again, not the values the channels end up with.
TEST(HexString, ClampsWideGamutColoursToSixDigits) {
    const QColor wide = QColor::fromRgbF(1.2f, -0.1f, 0.5f);
    const QString text = hexString(wide);
    EXPECT_EQ(text.size(), 6);
    EXPECT_TRUE(colorFromHex(text).has_value());
}

struct AccentCase {
    AccentChoice choice;
    // Empty means no custom colour is stored, which differs from stored text that does not parse.
    std::optional<const char*> custom;
    const char* expected;  // "brand", "system" or a hex string
};

class AccentRule : public ::testing::TestWithParam<AccentCase> {};

TEST_P(AccentRule, ResolvesByTheChoice) {
    const AccentCase& c = GetParam();
    // Differs from the brand yellow, so a mix-up between the two outcomes shows.
    const QColor system(10, 20, 30);
    const std::optional<QString> custom = c.custom ? std::optional(QString::fromUtf8(*c.custom)) : std::nullopt;
    const QColor accent = Palette::resolveAccent(c.choice, custom, system);
    const QString expected = QString::fromUtf8(c.expected);
    if (expected == QLatin1String("brand")) EXPECT_EQ(accent, Palette::orluneYellow());
    else if (expected == QLatin1String("system")) EXPECT_EQ(accent, system);
    else EXPECT_EQ(hexString(accent), expected);
}

// A stored custom colour is ignored unless the choice is custom. When it is missing or unreadable,
// the result falls back to the brand colour, not to the system's.
INSTANTIATE_TEST_SUITE_P(Table, AccentRule,
                         ::testing::Values(AccentCase{AccentChoice::orlune, std::nullopt, "brand"},
                                           AccentCase{AccentChoice::orlune, "1a2b3c", "brand"},
                                           AccentCase{AccentChoice::system, std::nullopt, "system"},
                                           AccentCase{AccentChoice::custom, "1a2b3c", "1A2B3C"},
                                           AccentCase{AccentChoice::custom, "not a colour", "brand"},
                                           AccentCase{AccentChoice::custom, std::nullopt, "brand"}));

TEST(Accent, SettingsChangeAdvancesTheTickOnlyWhenTheColourChanges) {
    Palette::setAccentSettings(AccentChoice::orlune, std::nullopt);
    // Attached after the starting settings are in place, so a change made by that first call is
    // not counted.
    QSignalSpy spy(&Palette::accentTick(), &AccentTick::versionChanged);
    Palette::setAccentSettings(AccentChoice::custom, QStringLiteral("#102030"));
    EXPECT_EQ(hexString(Palette::accent()), QStringLiteral("102030"));
    // The same colour spelled without its #. The settings text differs but the resolved colour
    // does not, so the count stays at one.
    Palette::setAccentSettings(AccentChoice::custom, QStringLiteral("102030"));
    EXPECT_EQ(spy.count(), 1);
    Palette::setAccentSettings(AccentChoice::orlune, std::nullopt);
    EXPECT_EQ(Palette::accent(), Palette::orluneYellow());
}

TEST(AdaptiveColours, FollowTheWindowTheyAreDrawnIn) {
    QWidget dark;
    QWidget light;
    Palette::applyColorScheme(&dark, ColorScheme::dark);
    Palette::applyColorScheme(&light, ColorScheme::light);
    const QColor inDark = Palette::surface().in(&dark);
    const QColor inLight = Palette::surface().in(&light);
    // The mask removes the alpha byte, leaving the base colour: white over dark, black over light.
    // The opacity is compared separately, with a tolerance slightly wider than one 8-bit step
    // (1/255, about 0.004).
    EXPECT_EQ(inDark.rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NEAR(inDark.alphaF(), 0.07, 0.005);
    EXPECT_EQ(inLight.rgb() & 0xFFFFFF, 0x000000u);
    EXPECT_NEAR(inLight.alphaF(), 0.03, 0.005);
    EXPECT_EQ(Palette::sheet().in(&dark), QColor(Qt::black));
    EXPECT_EQ(Palette::colorSchemeOf(&dark), ColorScheme::dark);
    EXPECT_EQ(Palette::colorSchemeOf(&light), ColorScheme::light);
}

TEST(AdaptiveColours, ApplicationSchemeReachesEveryWidget) {
    QWidget window;
    Palette::setColorScheme(ColorScheme::dark);
    EXPECT_EQ(Palette::colorSchemeOf(&window), ColorScheme::dark);
    Palette::setColorScheme(ColorScheme::light);
    EXPECT_EQ(Palette::colorSchemeOf(&window), ColorScheme::light);
}

}  // namespace

#include "ui/controls/colour_panel.h"

#include <QColorDialog>

namespace {

TEST(ColourPanel, RoutesEveryPickToTheLatestRequester) {
    ColourPanel panel;
    // Plain objects are enough, since a requester serves only as an identity to compare addresses
    // with.
    const QObject firstPicker;
    const QObject secondPicker;
    std::vector<QColor> first;
    std::vector<QColor> second;
    QObject::connect(&panel, &ColourPanel::colourPicked, [&](const QObject* requester, const QColor& c) {
        if (requester == &firstPicker) first.push_back(c);
        if (requester == &secondPicker) second.push_back(c);
    });
    panel.show(QColor(Qt::red), &firstPicker);
    ASSERT_NE(panel.panel(), nullptr);
    EXPECT_EQ(panel.panel()->currentColor(), QColor(Qt::red));
    EXPECT_FALSE(panel.panel()->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_TRUE(first.empty());  // presetting is not a pick

    // Changing the dialog's colour in code counts as a pick, and each change is delivered at once,
    // without waiting for the dialog to be accepted.
    panel.panel()->setCurrentColor(QColor(Qt::blue));
    panel.panel()->setCurrentColor(QColor(Qt::green));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first.back(), QColor(Qt::green));

    // Hands the panel over. White is a preset, so it reaches neither list, and the second list
    // later holds yellow alone.
    panel.show(QColor(Qt::white), &secondPicker);
    EXPECT_EQ(panel.requester(), &secondPicker);
    panel.panel()->close();
    panel.panel()->setCurrentColor(QColor(Qt::yellow));
    EXPECT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u);  // still named after the panel closed
    EXPECT_EQ(second.front(), QColor(Qt::yellow));
}

TEST(ColourPanel, APickForARequesterThatIsGoneGoesNowhere) {
    ColourPanel panel;
    int picks = 0;
    // Takes no arguments, so it counts every emission, whichever requester is named.
    QObject::connect(&panel, &ColourPanel::colourPicked, [&] { ++picks; });
    {
        // Destroyed at the end of this inner scope while the panel is still alive; the panel must
        // then report no requester rather than a stale address.
        const QObject gone;
        panel.show(QColor(Qt::red), &gone);
    }
    EXPECT_EQ(panel.requester(), nullptr);
    panel.panel()->setCurrentColor(QColor(Qt::blue));
    EXPECT_EQ(picks, 0);
}

}  // namespace
