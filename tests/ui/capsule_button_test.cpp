/*
 * Checks a capsule button in two ways: by drawing it into an off-screen picture and looking at
 * pixels, and by reading back its fill, ink, label font and size hints. The fixture shows a host
 * in the dark scheme; each test makes its buttons as children of that host, sets their state,
 * gives them a size and then draws them. State has to be set before drawing or asking for colours,
 * because both follow it. Expected sizes are worked out from the metrics of the font the button
 * reports, so they don't depend on the machine's fonts. The last test covers the font helpers
 * alone.
 */
#include "ui/controls/capsule_button.h"
#include "ui/painting/fonts.h"
#include "ui/painting/palette.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Style = CapsuleButton::Style;
using Size = CapsuleButton::Size;

// The button drawn alone on a transparent picture.
QImage drawn(CapsuleButton& button) {
    // Takes the button's present size, so a test resizes the button first: a child that no layout
    // has placed keeps Qt's default geometry, not its hint.
    QImage picture(button.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before anything is blended
    // onto it.
    picture.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the widget's background out, so pixels the
    // button does not paint stay transparent.
    button.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// A colour at `opacity` as the picture holds it, straight (not premultiplied).
QColor at(QColor colour, double opacity) {
    // Scales the alpha the colour already has: an opaque accent at 0.7 becomes alpha 179 or so of
    // 255, and a transparent colour stays transparent.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

// Alpha may differ by 3 and each channel by 4, because a premultiplied picture rounds its colours.
// At the 0.12 wash alpha is about 31, so one stored step is worth about 8 in the straight colour
// and rounding alone can shift a channel by 4.
bool near(const QColor& seen, const QColor& wanted) {
    if (std::abs(seen.alpha() - wanted.alpha()) > 3) return false;
    // The alphas already agree here, so the seen one is at most 10 and its channels are too coarse
    // to compare.
    if (wanted.alpha() < 8) return true;  // no colour to speak of
    return std::abs(seen.red() - wanted.red()) <= 4 && std::abs(seen.green() - wanted.green()) <= 4 &&
           std::abs(seen.blue() - wanted.blue()) <= 4;
}

// Writes the alpha too, so a failure that differs in opacity alone can be told from the message.
QString describe(const QColor& colour) { return colour.name(QColor::HexArgb); }

class CapsuleButtonTest : public ::testing::Test {
protected:
    CapsuleButtonTest() {
        // The tables below resolve their colours for the dark scheme, so the buttons must be
        // painted in it as well.
        Palette::applyColorScheme(&host, ColorScheme::dark);
        host.resize(400, 200);
        host.show();
    }
    // Parent of buttons that are locals of the test bodies. They are destroyed first and leave the
    // host's list of children, so the host never deletes one itself.
    QWidget host;
};

// Each style's fill where the title does not reach (the top middle, inside the
// rounded ends), in each state a person sees.
TEST_F(CapsuleButtonTest, EachStyleFillsAsItSaysInEachState) {
    // The tinted and destructive fills are the accent and the recording colour at 12% opacity.
    QColor wash = Palette::accent();
    wash.setAlphaF(0.12f);
    QColor red = Palette::recording();
    red.setAlphaF(0.12f);
    const QColor surface = Palette::surface().resolved(ColorScheme::dark);
    const QColor recess = Palette::recess().resolved(ColorScheme::dark);
    const struct {
        const char* name;
        Style style;
        bool checked;
        bool down;
        bool enabled;
        QColor fill;
        // Dimming of the drawn button: 0.7 while pressed, 0.5 while disabled. It shows in the
        // picture only; fill() is expected to give the undimmed colour.
        double opacity;
    } cases[] = {
        {"accent", Style::accent, false, false, true, Palette::accent(), 1},
        {"accent pressed", Style::accent, false, true, true, Palette::accent(), 0.7},
        {"accent disabled", Style::accent, false, false, false, Palette::accent(), 0.5},
        {"raised", Style::raised, false, false, true, surface, 1},
        {"recessed", Style::recessed, false, false, true, recess, 1},
        {"tinted", Style::tinted, false, false, true, wash, 1},
        {"destructive", Style::destructive, false, false, true, red, 1},
        {"link", Style::link, false, false, true, Qt::transparent, 1},
        {"plain", Style::plain, false, false, true, Qt::transparent, 1},
        {"warning", Style::warning, false, false, true, Qt::transparent, 1},
        {"choice", Style::choice, false, false, true, surface, 1},
        {"choice checked", Style::choice, true, false, true, Palette::accent(), 1},
        {"choice checked disabled", Style::choice, true, false, false, Palette::accent(), 0.5},
    };
    for (const auto& row : cases) {
        CapsuleButton button(QStringLiteral("Wide enough title"), row.style, Size::medium, &host);
        // Only choice rows pass true. Qt ignores this call on a button that is not checkable.
        button.setChecked(row.checked);
        button.setDown(row.down);
        button.setEnabled(row.enabled);
        button.resize(button.sizeHint());
        const QImage picture = drawn(button);
        // Row 2 lies within the 6 pixels of padding that the medium size keeps above its title, so
        // no glyph covers the sample.
        const QColor seen = picture.pixelColor(picture.width() / 2, 2);
        const QColor wanted = at(row.fill, row.opacity);
        EXPECT_TRUE(near(seen, wanted)) << row.name << ": " << describe(seen).toStdString() << " where "
                                        << describe(wanted).toStdString() << " was wanted";
        EXPECT_EQ(button.fill().rgba(), row.fill.rgba()) << row.name;
    }
}

// The title is written in the style's ink: the darkest (or lightest) pixel of
// the middle row is the ink, where the fill shows beside it.
TEST_F(CapsuleButtonTest, TheTitleIsWrittenInTheInk) {
    const struct {
        const char* name;
        Style style;
        bool checked;
        QColor ink;
    } cases[] = {
        {"accent", Style::accent, false, Qt::black},
        {"raised", Style::raised, false, Palette::chrome().resolved(ColorScheme::dark)},
        {"recessed", Style::recessed, false, Palette::accent()},
        {"destructive", Style::destructive, false, Palette::recording()},
        {"choice", Style::choice, false, Palette::chrome().resolved(ColorScheme::dark)},
        {"choice checked", Style::choice, true, Qt::black},
    };
    for (const auto& row : cases) {
        // Upright strokes in a large title make it likely that some pixel is wholly ink, not
        // blended with the fill at a glyph's edge.
        CapsuleButton button(QStringLiteral("IIIIIIII"), row.style, Size::large, &host);
        button.setChecked(row.checked);
        button.resize(button.sizeHint());
        EXPECT_EQ(button.ink().rgba(), row.ink.rgba()) << row.name;
        const QImage picture = drawn(button);
        bool found = false;
        // Scans the whole picture column by column and stops at the first pixel close enough to
        // the ink.
        for (int x = 0; x < picture.width() && !found; ++x)
            for (int y = 0; y < picture.height() && !found; ++y) found = near(picture.pixelColor(x, y), row.ink);
        EXPECT_TRUE(found) << row.name << ": no pixel of the ink " << describe(row.ink).toStdString();
    }
}

// What each size asks of a layout.
TEST_F(CapsuleButtonTest, SizesGiveTheirRoomAndLeastSize) {
    const struct {
        const char* name;
        Size size;
        QString text;
        double paddingX;
        double paddingY;
        // Width added once, beyond the text and both paddings: "Noir" as a check chip asks for its
        // advance + 20 + 15, even unchecked as it is here.
        double slack;
        int leastWidth;  // -1: Qt's own; 0: the whole hint
        int atLeast;     // the hint's least width
    } cases[] = {
        {"text", Size::text, "Refresh", 0, 0, 0, -1, 0},
        {"pill", Size::pill, "2", 8, 5, 0, -1, 34},
        {"small", Size::small, "Use it", 11, 5, 1, -1, 0},
        {"field", Size::field, "Choose", 10, 5, 0, -1, 0},
        {"medium", Size::medium, "Look Again", 12, 6, 1, -1, 0},
        {"large", Size::large, "Done", 18, 7, 1, -1, 0},
        {"sheet", Size::sheet, "Remind Me Later", 16, 8, 1, -1, 0},
        {"header", Size::header, "Save a Copy", 13, 6, 0, -1, 0},
        {"chip", Size::chip, "Vivid", 8, 8, 0, -1, 0},
        {"check chip", Size::checkChip, "Noir", 10, 7, 15, 10, 0},
        {"bar", Size::bar, "Share", 10, 6, 0, 0, 0},
        {"slim bar", Size::barSlim, "Select", 10, 5, 0, 0, 0},
        {"menu", Size::menu, "HEIF", 9, 5, 1, -1, 0},
    };
    for (const auto& row : cases) {
        CapsuleButton button(row.text, Style::raised, row.size, &host);
        // A link measures in whole pixels, as the labels beside it do.
        const bool whole = row.size == Size::text;
        const QFontMetricsF type(button.labelFont());
        const QFontMetrics wholeType(button.labelFont());
        // Whole and fractional metrics can differ for the same text, so the expected size must use
        // the kind the button uses.
        const double advance = whole ? wholeType.horizontalAdvance(row.text) : type.horizontalAdvance(row.text);
        const double height = whole ? wholeType.height() : type.height();
        // The least width applies after padding: if "2" is 9 pixels wide, the pill comes to 9 + 16
        // = 25 and is widened to 34. toSize() then rounds to the nearest pixel.
        const QSize wanted =
            QSizeF(std::max<double>(row.atLeast, advance + 2 * row.paddingX + row.slack), height + 2 * row.paddingY).toSize();
        EXPECT_EQ(button.sizeHint(), wanted) << row.name;
        // A least width of -1 takes neither branch, so those rows check the size hint alone.
        if (row.leastWidth == 0) {
            EXPECT_EQ(button.minimumSizeHint(), button.sizeHint()) << row.name;
        } else if (row.leastWidth > 0) {
            EXPECT_EQ(button.minimumSizeHint(), QSize(row.leastWidth, wanted.height())) << row.name;
        }
    }
}

TEST_F(CapsuleButtonTest, ASymbolWidensTheButtonBesideTheTitle) {
    CapsuleButton button(QStringLiteral("Scan"), Style::accent, Size::prominent, &host);
    // Measured before the symbol is set, so the title's own width drops out and just the growth,
    // 14 + 6 = 20 pixels, is compared.
    const int bare = button.sizeHint().width();
    button.setSymbol(QStringLiteral("arrow.clockwise"));
    EXPECT_EQ(button.sizeHint().width(), bare + 14 + 6);
}

// A check chip marks its check at the trailing end only while checked; its
// title stays at the leading padding.
TEST_F(CapsuleButtonTest, ACheckChipMarksItsCheckAtTheTrailingEnd) {
    for (const bool checked : {false, true}) {
        CapsuleButton chip(QStringLiteral("Noir"), Style::choice, Size::checkChip, &host);
        chip.setChecked(checked);
        // A fixed 140 pixels keeps the title and the check well apart, so each can be looked for
        // in columns of its own.
        chip.resize(140, chip.sizeHint().height());
        const QImage picture = drawn(chip);
        // Something drawn over the fill: far from its colour.
        const QColor fill = chip.fill();
        const auto inkIn = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                // Leaves out three rows at the top and bottom, where the capsule's edge would
                // differ from the fill. The differences of all four channels are added up: 20 in
                // each makes 80 and still counts as fill.
                for (int y = 3; y < picture.height() - 3; ++y) {
                    const QColor seen = picture.pixelColor(x, y);
                    if (std::abs(seen.red() - fill.red()) + std::abs(seen.green() - fill.green()) +
                            std::abs(seen.blue() - fill.blue()) + std::abs(seen.alpha() - fill.alpha()) >
                        90)
                        return true;
                }
            }
            return false;
        };
        // Columns 120 to 129: the ten just inside the trailing padding of 10.
        EXPECT_EQ(inkIn(140 - 10 - 10, 140 - 10), checked) << "checked " << checked;
        EXPECT_TRUE(inkIn(10, 30)) << "the title leads, checked " << checked;
        EXPECT_FALSE(inkIn(60, 110)) << "nothing between the title and the check, checked " << checked;
    }
}

// A choice is lit by its owner: clicks report, they do not check it, and the
// checked title is at least semibold (a bold one stays bold).
TEST_F(CapsuleButtonTest, AChoiceIsLitByItsOwner) {
    CapsuleButton chip(QStringLiteral("Vivid"), Style::choice, Size::chip, &host);
    chip.resize(chip.sizeHint());
    // A child made after its parent was shown stays hidden until it is shown itself, and the click
    // is meant for a visible chip.
    chip.show();
    int clicks = 0;
    QObject::connect(&chip, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // Qt by itself would toggle a checkable button on a click, so this fails if the choice falls
    // back to that.
    EXPECT_FALSE(chip.isChecked());
    EXPECT_EQ(chip.labelFont().weight(), QFont::Normal);
    chip.setChecked(true);
    EXPECT_TRUE(chip.isChecked());
    EXPECT_EQ(chip.labelFont().weight(), QFont::DemiBold);

    CapsuleButton pill(QStringLiteral("2×"), Style::choice, Size::pill, &host);
    pill.setChecked(true);
    EXPECT_EQ(pill.labelFont().weight(), QFont::Bold);

    CapsuleButton action(QStringLiteral("Edit"), Style::accent, Size::small, &host);
    EXPECT_FALSE(action.isCheckable()) << "only a choice is checkable";
}

TEST(Fonts, SizedAndWholePixelFonts) {
    QWidget widget;
    const QFont fractional = sizedFont(&widget, 11.5, QFont::DemiBold);
    // Turns points back into pixels, at 72 points to the inch: on a 96 dpi screen 11.5 pixels are
    // 8.625 points. The size is kept in points because QFont holds pixel sizes as whole numbers.
    EXPECT_NEAR(fractional.pointSizeF() * widget.logicalDpiY() / 72.0, 11.5, 1e-6);
    EXPECT_EQ(fractional.weight(), QFont::DemiBold);
    // Sizes round to the nearest whole pixel, 11.5 up to 12 and 10.4 down to 10, but never below
    // 1: QFont does not accept a pixel size of 0.
    const struct {
        double pixels;
        int whole;
    } cases[] = {{11, 11}, {11.5, 12}, {10.4, 10}, {0.2, 1}};
    for (const auto& row : cases) {
        const QFont font = pixelFont(widget.font(), row.pixels, QFont::Bold);
        EXPECT_EQ(font.pixelSize(), row.whole) << row.pixels;
        EXPECT_EQ(font.weight(), QFont::Bold);
    }
}

}  // namespace
