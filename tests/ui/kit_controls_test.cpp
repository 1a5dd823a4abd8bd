// The kit's toggle switch and choice capsule: what they draw in both schemes,
// what a click announces, and how the lit choice moves.
#include "core/time_scale.h"
#include "ui/controls/choice_capsule.h"
#include "ui/painting/palette.h"
#include "ui/controls/toggle_switch.h"
#include "support/spin_until.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The widget drawn over its scheme's sheet colour, as it shows on a card.
QImage drawn(QWidget& widget, ColorScheme scheme) {
    // The picture is as large as the widget is now, so the widget must be resized or laid out
    // before this is called.
    QImage picture(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // Pixels the widget leaves unpainted keep this colour, which is how the tests tell a bare spot
    // from a painted one.
    picture.fill(Palette::sheet().resolved(scheme));
    // DrawChildren without DrawWindowBackground keeps Qt from painting the widget's own window
    // background over the sheet colour.
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// The three channel differences added up: 0 for equal colours, 765 between black and white. Alpha
// is not compared. A grey of 18 against black is 54 away.
int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST(ToggleSwitchLook, TheKnobAndTheOffTrackStandApartInBothSchemes) {
    // With the factor at 0 the knob is at its end as soon as setChecked returns, so no wait is
    // needed before drawing.
    ScopedTimeScale instant(0);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        for (const bool on : {false, true}) {
            QWidget host;
            // The scheme is set on the parent, and drawn() must be given the same one, or the card
            // colour behind the switch would belong to the other scheme.
            Palette::applyColorScheme(&host, scheme);
            ToggleSwitch toggle(&host);
            toggle.resize(toggle.sizeHint());
            toggle.setChecked(on);
            EXPECT_DOUBLE_EQ(toggle.position(), on ? 1.0 : 0.0);
            const QImage picture = drawn(toggle, scheme);
            const QRectF knob = toggle.knobRect();
            const QColor knobColour = picture.pixelColor(knob.center().toPoint());
            // The track where the knob is not: a quarter in from the other end.
            const QPoint trackPoint(on ? toggle.width() / 4 : toggle.width() * 3 / 4, toggle.height() / 2);
            // On a switch 40 wide the sample lies at x = 10 when on and at x = 30 when off, both
            // at mid height.
            const QColor trackColour = picture.pixelColor(trackPoint);
            const QColor sheet = Palette::sheet().resolved(scheme);
            const std::string what = std::string(scheme == ColorScheme::dark ? "dark" : "light") + (on ? " on" : " off");
            EXPECT_EQ(knobColour, QColor(Qt::white)) << what;
            EXPECT_GT(distance(knobColour, trackColour), 60) << what << ": the knob shows on its track";
            EXPECT_GT(distance(trackColour, sheet), 30) << what << ": the track shows on the card";
        }
    }
}

TEST(ToggleSwitchLook, AClickAndSetCheckedMoveTheKnobAlike) {
    ScopedTimeScale instant(0);
    ToggleSwitch toggle;
    toggle.resize(toggle.sizeHint());
    // The spy stands before the click, so it counts both changes: one toggled from the click, one
    // from setChecked(false).
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_DOUBLE_EQ(toggle.position(), 1.0);
    toggle.setChecked(false);
    EXPECT_DOUBLE_EQ(toggle.position(), 0.0);
    EXPECT_EQ(toggled.count(), 2);
}

// Puts a capsule of three chips in a shown window with time standing still. A test that needs to
// watch movement sets a time scale of its own over this one.
class ChoiceCapsuleTest : public ::testing::Test {
protected:
    ChoiceCapsuleTest() {
        auto* layout = new QHBoxLayout(&host);
        layout->addWidget(&capsule);
        // The stretch takes the spare width of the 400, so the capsule keeps to the width its
        // chips ask for.
        layout->addStretch(1);
        host.resize(400, 60);
        // Showing the window runs its layout, so the chips have real geometry before a test clicks
        // them or compares rectangles.
        host.show();
    }
    ScopedTimeScale instant_{0};
    // The layout makes the capsule a child of the host, though both are members. The host must
    // stay declared before the capsule: members go in reverse order, so the capsule leaves its
    // parent first. The other way round, the host would delete a member.
    QWidget host;
    ChoiceCapsule capsule{{QStringLiteral("2×"), QStringLiteral("4×"), QStringLiteral("8×")},
                          CapsuleButton::Size::segment, ChoiceCapsule::Fit::hugging};
};

TEST_F(ChoiceCapsuleTest, AClickAnnouncesItsChoiceOnceAndTheOwnerLightsIt) {
    QSignalSpy chosen(&capsule, &ChoiceCapsule::chosen);
    QTest::mouseClick(capsule.chips().at(1), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
    // Nothing connects chosen to setSelected here, so the choice stays at -1, the value for no
    // choice.
    EXPECT_EQ(capsule.selected(), -1) << "a click alone lights nothing";
    EXPECT_TRUE(capsule.highlightRect().isEmpty());

    capsule.setSelected(2);
    EXPECT_EQ(capsule.selected(), 2);
    std::vector<bool> lit;
    for (const CapsuleButton* chip : capsule.chips()) lit.push_back(chip->isChecked());
    EXPECT_EQ(lit, (std::vector<bool>{false, false, true}));
    // The highlight is measured in the capsule's coordinates, the same as the chips' geometry.
    EXPECT_EQ(capsule.highlightRect(), QRectF(capsule.chips().at(2)->geometry()));

    // Three chips make 0 to 2 the valid choices. The value just below, the one just above and one
    // far off all come back as -1, with no highlight.
    for (const int outside : {-1, 3, 17}) {
        capsule.setSelected(outside);
        EXPECT_EQ(capsule.selected(), -1) << outside;
        EXPECT_TRUE(capsule.highlightRect().isEmpty()) << outside;
    }
}

TEST_F(ChoiceCapsuleTest, TheLitChipSlidesOneWayWhenClickedAndJumpsWhenSetElsewhere) {
    // Overrides the fixture's 0 so that the slide takes real time and can be sampled on its way.
    ScopedTimeScale realTime(1);
    capsule.setSelected(0);
    // Plays the owner's part: the click announces 2, and setSelected(2) runs from within that
    // signal. That is the call that slides.
    QObject::connect(&capsule, &ChoiceCapsule::chosen, &capsule, &ChoiceCapsule::setSelected);
    const double start = capsule.highlightRect().x();
    QTest::mouseClick(capsule.chips().at(2), Qt::LeftButton);
    ASSERT_TRUE(capsule.isSliding());
    // Where the light stands at each turn of the event loop until it rests.
    std::vector<double> xs{start};
    // Each turn records the position before asking whether the slide is over, so the last entry is
    // the resting place compared below.
    ASSERT_TRUE(spinUntil([&] {
        xs.push_back(capsule.highlightRect().x());
        return !capsule.isSliding();
    }));
    // From chip 0 to chip 2 the x may only grow. Equal neighbours are allowed, since two turns can
    // see the same position.
    EXPECT_TRUE(std::ranges::is_sorted(xs));
    // The set drops repeats. More than three different positions means at least two between the
    // start and the end.
    EXPECT_GT(std::set<double>(xs.begin(), xs.end()).size(), 3u) << "it slides, not jumps";
    EXPECT_DOUBLE_EQ(xs.back(), capsule.chips().at(2)->geometry().x());

    // The same setSelected as before, but called outside a click: the highlight must be in place
    // when it returns, even at real time.
    capsule.setSelected(0);
    EXPECT_FALSE(capsule.isSliding()) << "a value set elsewhere shows at once";
    EXPECT_EQ(capsule.highlightRect(), QRectF(capsule.chips().at(0)->geometry()));
}

TEST_F(ChoiceCapsuleTest, TheLitChipIsDrawnInTheAccentAndUnlitChipsLeaveTheTrackBare) {
    Palette::applyColorScheme(&host, ColorScheme::dark);
    capsule.setSelected(1);
    // The capsule itself is drawn, not its host, so the chips' geometry can be used directly as
    // picture coordinates.
    const QImage picture = drawn(capsule, ColorScheme::dark);
    const QRect lit = capsule.chips().at(1)->geometry();
    const QRect unlit = capsule.chips().at(0)->geometry();
    // Just inside the top edge of each chip, where no letter reaches.
    const QColor litColour = picture.pixelColor(lit.center().x(), lit.top() + 2);
    const QColor unlitColour = picture.pixelColor(unlit.center().x(), unlit.top() + 2);
    EXPECT_LT(distance(litColour, Palette::accent()), 30);
    EXPECT_GT(distance(unlitColour, Palette::accent()), 200);
    EXPECT_EQ(capsule.chips().at(1)->ink(), QColor(Qt::black));
    EXPECT_EQ(capsule.chips().at(0)->fill().alpha(), 0) << "an unlit chip draws no fill of its own";
}

// On a bar's glass: no track, the lit chip raised on the surface with its
// words in the accent, the others bare and dim; the chips stand 4 apart
// with no inset, as the bar's own parts do, and a symbol alone sits tighter.
TEST(ChoiceCapsuleOnGlass, TheLitChipIsRaisedAndWrittenInTheAccent) {
    const ScopedTimeScale instantly(0);
    QWidget host;
    Palette::applyColorScheme(&host, ColorScheme::dark);
    auto* layout = new QHBoxLayout(&host);
    auto* capsule = new ChoiceCapsule(
        {{QStringLiteral("Camera"), QStringLiteral("camera.fill")}, {QStringLiteral("Photos"), QStringLiteral("photo")}},
        CapsuleButton::Size::topTab, ChoiceCapsule::Fit::hugging, ChoiceCapsule::Look::onGlass);
    // Adding it to the layout gives the capsule to the host, which deletes it.
    layout->addWidget(capsule);
    layout->addStretch(1);
    // Only the lit chip keeps its title, so the second one shrinks to its symbol. The widths
    // checked below depend on it.
    capsule->setTitleOnlyWhenLit(true);
    capsule->setSelected(0);
    host.resize(400, 60);
    host.show();
    // Settles the geometry now, so that the positions read next belong to the final sizes.
    layout->activate();

    const CapsuleButton* lit = capsule->chips().at(0);
    const CapsuleButton* unlit = capsule->chips().at(1);
    EXPECT_EQ(lit->buttonStyle(), CapsuleButton::Style::glassSegment);
    EXPECT_EQ(lit->ink(), Palette::accentInk(ColorScheme::dark));
    EXPECT_EQ(unlit->ink(), Palette::dim().resolved(ColorScheme::dark));
    EXPECT_EQ(lit->geometry().left(), 0) << "no inset";
    // QRect::right() is the last column inside the box, hence the extra 1: a chip from 0 to 99 and
    // the next at 104 leave 104 - 99 - 1 = 4.
    EXPECT_EQ(unlit->geometry().left() - lit->geometry().right() - 1, ChoiceCapsule::kGlassSpacing);
    EXPECT_EQ(unlit->sizeHint().width(), 2 * 12 + 15) << "a symbol alone: 12 either side";
    // The fixed parts add up to 48. A title 50.3 wide would make 98.3, and so a chip of 99, which
    // never cuts the title short.
    const double titled = 2 * 14 + 15 + 5 + QFontMetricsF(lit->labelFont()).horizontalAdvance(QStringLiteral("Camera"));
    EXPECT_EQ(lit->sizeHint().width(), static_cast<int>(std::ceil(titled))) << "a title: 14 either side, rounded up";

    const QImage picture = drawn(*capsule, ColorScheme::dark);
    const QColor sheet = Palette::sheet().resolved(ColorScheme::dark);
    // The dark surface is white at 0.07 over the black sheet.
    const QColor surface(18, 18, 18);
    const QRect litBox = lit->geometry();
    const QRect unlitBox = unlit->geometry();
    // Just inside the top edge of each chip, where no letter reaches.
    EXPECT_LT(distance(picture.pixelColor(litBox.center().x(), litBox.top() + 2), surface), 8);
    // Equality can be exact here because nothing was painted: the pixel is still the colour
    // drawn() filled in. The lit chip's blended surface gets a small tolerance instead.
    EXPECT_EQ(picture.pixelColor(unlitBox.center().x(), unlitBox.top() + 2), sheet) << "no track, no fill";
    // right() + 1 is the first column of the gap, so right() + 2 is well inside it.
    EXPECT_EQ(picture.pixelColor(litBox.right() + 2, litBox.center().y()), sheet) << "no track between chips";
}

}  // namespace
