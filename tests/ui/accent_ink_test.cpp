// Text and symbols in the accent colour were pale yellow on light grey. In the
// light scheme they take the lightest darker shade of the accent that reads
// (a contrast of 4.5:1 at least) against what lies behind; in the dark scheme
// the accent itself.
#include "ui/controls/capsule_button.h"
#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

struct AccentCase {
    const char* name;
    AccentChoice choice;
    std::optional<QString> custom;
};

// The brand yellow, the desktop's own accent and custom colours from pale to
// dark, each of a different hue.
const std::vector<AccentCase> kAccents{
    {"brand yellow", AccentChoice::orlune, std::nullopt},
    {"system", AccentChoice::system, std::nullopt},
    {"custom brand hex", AccentChoice::custom, QStringLiteral("FFD629")},
    {"custom pale cyan", AccentChoice::custom, QStringLiteral("7FDBFF")},
    {"custom lime", AccentChoice::custom, QStringLiteral("A6FF00")},
    {"custom white", AccentChoice::custom, QStringLiteral("FFFFFF")},
    {"custom orange", AccentChoice::custom, QStringLiteral("FF9500")},
    {"custom blue", AccentChoice::custom, QStringLiteral("0A84FF")},
    {"custom dark navy", AccentChoice::custom, QStringLiteral("1A2B3C")},
};

QColor flattened(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

// What accent text lies on in a scheme: the sheet, the fills on it, the wash
// of the tinted buttons, and glass over the camera's dark picture.
std::vector<std::pair<const char*, QColor>> backgrounds(ColorScheme scheme) {
    const QColor sheet = Palette::sheet().resolved(scheme);
    QColor wash = Palette::accent();
    wash.setAlphaF(0.12f);
    return {
        {"sheet", sheet},
        {"recess", flattened(Palette::recess().resolved(scheme), sheet)},
        {"surface", flattened(Palette::surface().resolved(scheme), sheet)},
        {"tinted wash", flattened(wash, sheet)},
        {"darkest fill", Palette::inkBackdrop(scheme)},
    };
}

class AccentInk : public ::testing::TestWithParam<AccentCase> {
protected:
    void SetUp() override { Palette::setAccentSettings(GetParam().choice, GetParam().custom); }
    void TearDown() override {
        Palette::setAccentSettings(AccentChoice::orlune, std::nullopt);
        Palette::setColorScheme(ColorScheme::light);
    }
};

TEST_P(AccentInk, ReadsInTheLightSchemeAsADarkerShadeOfTheAccent) {
    const QColor accent = Palette::accent();
    for (const auto& [where, background] : backgrounds(ColorScheme::light)) {
        SCOPED_TRACE(where);
        const QColor ink = Palette::accentInk(ColorScheme::light, background);
        EXPECT_GE(Palette::contrastRatio(ink, background), Palette::kReadableContrast)
            << ink.name().toStdString() << " on " << background.name().toStdString();
        if (Palette::contrastRatio(accent, background) >= Palette::kReadableContrast) {
            EXPECT_EQ(ink, accent) << "an accent that reads already is kept";
            continue;
        }
        // A darker shade: no channel grows, the hue stays.
        EXPECT_LE(ink.red(), accent.red());
        EXPECT_LE(ink.green(), accent.green());
        EXPECT_LE(ink.blue(), accent.blue());
        if (accent.hsvSaturationF() > 0.2 && ink.value() > 40) {
            EXPECT_LE(std::abs(ink.hsvHue() - accent.hsvHue()), 4) << ink.name().toStdString();
        }
        // The lightest such shade, not black.
        const QColor lighter = QColor::fromRgbF(std::min(1.0, ink.redF() * 1.08), std::min(1.0, ink.greenF() * 1.08),
                                                std::min(1.0, ink.blueF() * 1.08));
        if (ink.value() > 0) {
            EXPECT_LT(Palette::contrastRatio(lighter, background), Palette::kReadableContrast + 0.6);
        }
    }
    // Without a known fill, ink reads on the darkest fill and so on all the others.
    const QColor anywhere = Palette::accentInk(ColorScheme::light);
    for (const auto& [where, background] : backgrounds(ColorScheme::light))
        EXPECT_GE(Palette::contrastRatio(anywhere, background), Palette::kReadableContrast) << where;
}

TEST_P(AccentInk, IsTheAccentItselfInTheDarkScheme) {
    for (const auto& [where, background] : backgrounds(ColorScheme::dark))
        EXPECT_EQ(Palette::accentInk(ColorScheme::dark, background), Palette::accent()) << where;
    EXPECT_EQ(Palette::accentInk(ColorScheme::dark), Palette::accent());
}

TEST_P(AccentInk, TintedAndRecessedButtonsWriteInItOnTheirFill) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Palette::setColorScheme(scheme);
        QWidget host;
        for (const CapsuleButton::Style style :
             {CapsuleButton::Style::tinted, CapsuleButton::Style::recessed, CapsuleButton::Style::link}) {
            CapsuleButton button(QStringLiteral("Share"), style, CapsuleButton::Size::bar, &host);
            const QColor behind = flattened(button.fill(), Palette::inkBackdrop(scheme));
            if (scheme == ColorScheme::dark) {
                EXPECT_EQ(button.ink(), Palette::accent());
                continue;
            }
            EXPECT_GE(Palette::contrastRatio(button.ink(), behind), Palette::kReadableContrast)
                << int(style) << " " << button.ink().name().toStdString();
            // On the lighter sheet it reads all the more.
            EXPECT_GE(Palette::contrastRatio(button.ink(), flattened(button.fill(), Palette::sheet().light)),
                      Palette::kReadableContrast);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Accents, AccentInk, ::testing::ValuesIn(kAccents),
                         [](const ::testing::TestParamInfo<AccentCase>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

TEST(ContrastRatio, FollowsRelativeLuminance) {
    EXPECT_NEAR(Palette::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(Palette::contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(Palette::contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_LT(Palette::contrastRatio(Palette::orluneYellow(), QColor(214, 214, 214)), 1.5)
        << "the pale yellow on light grey that could not be read";
}

}  // namespace
