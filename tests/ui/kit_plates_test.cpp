// The kit's round tools and its text on a plate, judged from the pixels they
// draw in each scheme: a symbol alone on a disc (a play button over a movie, a
// field's reset), a label on a plate of its own (a notice, a badge), and a
// label whose ink is changed while shown. Each follows a change of scheme.
// Each is kept in a picture per scheme for a person to look at.
#include "ui/controls/capsule_button.h"
#include "ui/controls/ink_label.h"
#include "ui/controls/plate_label.h"
#include "support/picture_checks.h"
#include "ui/painting/palette.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Style = CapsuleButton::Style;

const QColor kBackdrop(128, 128, 128);

// The widget drawn over an opaque grey, as it lies on whatever is behind it.
QImage drawnOnGrey(QWidget& widget) {
    QImage picture(widget.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(kBackdrop);
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// `top` (translucent or not) laid over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The pixel of `picture` nearest to `wanted`, and how far it is.
int nearestDistance(const QImage& picture, const QColor& wanted) {
    int best = 3 * 255;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) best = std::min(best, distance(picture.pixelColor(x, y), wanted));
    return best;
}

std::string describe(const QColor& colour) { return colour.name(QColor::HexArgb).toStdString(); }

class KitPlatesTest : public ::testing::Test {
protected:
    KitPlatesTest() {
        host.resize(400, 200);
        host.show();
    }
    QWidget host;
};

// A disc is round (its corner untouched), filled with its style's fill, and
// its symbol written in the style's ink, in each scheme: a movie's play button
// is white on a dark veil in both, a field's reset dim on the recessed fill
// of the scheme it is drawn in.
TEST_F(KitPlatesTest, ADiscIsRoundFilledAndInkedAsItsStyleSaysInEitherScheme) {
    const struct {
        const char* name;
        const char* file;
        Style style;
        int side;
        const char* symbol;
        int box;
    } discs[] = {
        {"play over a movie", "play", Style::overPicture, 56, "play.fill", 24},
        {"a field's reset", "reset", Style::recessedDim, 20, "arrow.uturn.backward", 9},
    };
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Palette::applyColorScheme(&host, scheme);
        for (const auto& disc : discs) {
            SCOPED_TRACE(std::string(disc.name) + (scheme == ColorScheme::dark ? ", dark" : ", light"));
            CapsuleButton button(QString(), disc.style, CapsuleButton::Size::disc, &host);
            button.setFixedSize(disc.side, disc.side);
            button.setSymbol(QString::fromLatin1(disc.symbol), disc.box);
            const QImage picture = drawnOnGrey(button);
            EXPECT_TRUE(keepPicture(picture, QStringLiteral("kit_plates"),
                                    QStringLiteral("%1-%2.png")
                                        .arg(QLatin1String(disc.file), scheme == ColorScheme::dark ? "dark" : "light")));
            const QColor fill = disc.style == Style::overPicture ? QColor(0, 0, 0, 140) : Palette::recess().resolved(scheme);
            const QColor ink = disc.style == Style::overPicture ? QColor(Qt::white) : Palette::dim().resolved(scheme);
            EXPECT_EQ(button.fill(), fill);
            EXPECT_EQ(button.ink(), ink);
            EXPECT_LE(distance(picture.pixelColor(0, 0), kBackdrop), 6) << "round: the corner is left alone";
            const QColor edge = picture.pixelColor(disc.side / 2, 2);  // inside the rim, above the symbol
            EXPECT_LE(distance(edge, over(fill, kBackdrop)), 12)
                << describe(edge) << " against " << describe(over(fill, kBackdrop));
            // The symbol, centred on the disc, is drawn in the ink: its
            // strokes (thin ones blended with the fill at their edges) come
            // far nearer the ink laid on the fill than the fill itself is.
            const int inset = (disc.side - disc.box) / 2;
            const QImage symbol = picture.copy(inset, inset, disc.box, disc.box);
            const QColor inked = over(ink, over(fill, kBackdrop));
            EXPECT_LE(nearestDistance(symbol, inked), distance(over(fill, kBackdrop), inked) / 4)
                << "no pixel of the symbol near " << describe(ink);
        }
    }
}

// A plate's text takes its ink from the scheme it is drawn in and follows a
// change of it; the plate is drawn behind the text with rounded ends, and
// its padding is room the label asks for.
TEST_F(KitPlatesTest, APlatesTextFollowsTheSchemeOnItsRoundedPlate) {
    Palette::applyColorScheme(&host, ColorScheme::dark);
    // A plate of middle grey, on which chrome of either scheme reads.
    const QColor fill(150, 150, 156, 235);
    PlateLabel plate({.fill = fill, .ink = Palette::chrome(), .padding = QMargins(12, 8, 12, 8)}, &host);
    plate.setText(QStringLiteral("The clip could not be read."));
    QLabel bare(plate.text(), &host);
    bare.setFont(plate.font());
    EXPECT_EQ(plate.sizeHint(), bare.sizeHint() + QSize(24, 16)) << "the padding is the plate's";
    plate.resize(plate.sizeHint());

    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        Palette::applyColorScheme(&host, scheme);
        const QColor ink = Palette::chrome().resolved(scheme);
        EXPECT_EQ(plate.palette().color(QPalette::WindowText), ink);
        const QImage picture = drawnOnGrey(plate);
        EXPECT_TRUE(keepPicture(picture, QStringLiteral("kit_plates"),
                                QStringLiteral("plate-%1.png").arg(scheme == ColorScheme::dark ? "dark" : "light")));
        EXPECT_LE(distance(picture.pixelColor(0, 0), kBackdrop), 6) << "the plate's ends are round";
        const QColor plateShade = over(fill, kBackdrop);
        EXPECT_LE(distance(picture.pixelColor(plate.width() / 2, 2), plateShade), 8);
        EXPECT_LE(nearestDistance(picture, over(ink, plateShade)), 30) << "the text is written in " << describe(ink);
    }
}

// A label given another ink while shown keeps it across a change of scheme,
// in that scheme's shade.
TEST_F(KitPlatesTest, AnInkChangedWhileShownFollowsTheScheme) {
    Palette::applyColorScheme(&host, ColorScheme::light);
    InkLabel label(QStringLiteral("Select captures"), Palette::dim(), &host);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), Palette::dim().resolved(ColorScheme::light));
    label.setInkColour(Palette::chrome());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), Palette::chrome().resolved(ColorScheme::light));
    Palette::applyColorScheme(&host, ColorScheme::dark);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), Palette::chrome().resolved(ColorScheme::dark));
}

}  // namespace
