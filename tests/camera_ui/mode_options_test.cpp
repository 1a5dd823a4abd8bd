/*
 * Checks the button that shows the current mode's setting and opens a popover to change it. Static
 * text functions turn values into readings and are tested on their own. The other tests open the
 * popover, change the state or use a pill or slider, and expect the state, the labels and the
 * button's summary to agree. The mode decides which controls exist, so several tests switch it
 * while the popover is open and look its contents up again.
 */
#include "camera_ui/controls/mode_options.h"
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "ui/painting/palette.h"
#include "ui/sheets/popover.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Searches the popover's buttons for an exact title and gives null when none matches. The popover
// is dereferenced, so it has to exist before the call.
QAbstractButton* pillTitled(const ModeOptions& options, const QString& title) {
    for (QAbstractButton* button : options.popover()->findChildren<QAbstractButton*>())
        if (button->text() == title) return button;
    return nullptr;
}

// Matches only the beginning, so a caption can be found whatever number its later words carry. The
// first match wins, and null means there is none.
QLabel* labelStartingWith(const ModeOptions& options, const QString& start) {
    for (QLabel* label : options.popover()->findChildren<QLabel*>())
        if (label->text().startsWith(start)) return label;
    return nullptr;
}

// The button is a child of the host and reads the shared state, which is declared earlier and so
// outlives both. The zero time scale comes first, so opening and closing need no wait.
class ModeOptionsTest : public ::testing::Test {
protected:
    ModeOptionsTest() {
        host.resize(400, 200);
        options = new ModeOptions(state, WindowSession::x11, &host);
        // The button sits low in a window that itself stands low, leaving room for the popover,
        // which is expected to open above it.
        options->move(150, 150);
        host.move(50, 350);
        host.show();
    }

    ScopedTimeScale instant{0};
    OrluneState state;
    QWidget host;
    ModeOptions* options;
};

TEST(ModeOptionsText, AMinuteOfRealTimeAtEachStrideAlwaysInThePlural) {
    // The reading is 60 divided by the stride: 60 / 5 = 12 and 60 / 15 = 4. At stride 60 the text
    // is "1 seconds", with no singular form.
    const std::pair<qint64, const char*> rows[] = {
        {5, "12 seconds"}, {15, "4 seconds"}, {30, "2 seconds"}, {60, "1 seconds"}};
    for (const auto& [stride, text] : rows) EXPECT_EQ(ModeOptions::secondsFor(stride), text) << stride;
}

TEST(ModeOptionsText, TheBlurReadsOffBelowAHalfAndRoundsLikePrintf) {
    struct Row {
        float blur;
        const char* reading;
        const char* summary;
        bool off;
    };
    // Below 0.5 the reading is "Off" while the summary still says "0". From 0.5 on both show a
    // whole number, with halves going to the even neighbour as in printf: 0.5 gives 0, 1.5 gives
    // 2, and 2.5 gives 2 as well.
    const Row rows[] = {
        {0.0F, "Off", "0", true}, {0.4F, "Off", "0", true}, {0.5F, "0", "0", false},
        {1.5F, "2", "2", false},  {2.5F, "2", "2", false},  {12.6F, "13", "13", false},
    };
    OrluneState state;
    // The summary depends on the mode, and portrait is the one set here so that it reports the
    // blur.
    state.setMode(CaptureMode::portrait);
    for (const Row& row : rows) {
        state.setPortraitBlur(row.blur);
        EXPECT_EQ(ModeOptions::blurReading(row.blur), row.reading) << row.blur;
        EXPECT_EQ(ModeOptions::blurIsOff(row.blur), row.off) << row.blur;
        EXPECT_EQ(ModeOptions::summary(state), row.summary) << row.blur;
    }
    EXPECT_EQ(ModeOptions::focusPullReading(1.2F), "1.2 s");
    // In slow motion the same function gives the factor, here the state's starting value of 4.
    state.setMode(CaptureMode::sloMo);
    EXPECT_EQ(ModeOptions::summary(state), QStringLiteral("4×"));
}

TEST_F(ModeOptionsTest, TheBlurValueIsDimWhenOffAndAccentOtherwise) {
    state.setMode(CaptureMode::portrait);
    options->setOpen(true);
    ASSERT_TRUE(options->isOpen());
    state.setPortraitBlur(0.4F);
    // The label is fetched once and read after each later change, so the popover has to update
    // this label in place, not replace it.
    QLabel* value = options->blurValueLabel();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), "Off");
    EXPECT_EQ(value->palette().color(QPalette::WindowText), Palette::dim().in(options));
    // 0.5 is the first value that counts as on: the text is "0", but the ink is already the
    // accent.
    state.setPortraitBlur(0.5F);
    EXPECT_EQ(value->text(), "0");
    EXPECT_EQ(value->palette().color(QPalette::WindowText), Palette::accentInk(options));
    state.setPortraitBlur(12.6F);
    EXPECT_EQ(value->text(), "13");

    // The slider writes the state in tenths, and the face follows.
    options->blurSlider()->setValue(120);
    EXPECT_FLOAT_EQ(state.portraitBlur(), 12.0F);
    EXPECT_EQ(ModeOptions::summary(state), "12");
    // A blur of 30 is 300 in the slider's tenths, and the slider must then stand at its upper end.
    state.setPortraitBlur(30);
    EXPECT_EQ(options->blurSlider()->value(), options->blurSlider()->maximum());
}

TEST_F(ModeOptionsTest, PillsWriteTheStateAndTheCaptionAndFaceFollow) {
    state.setMode(CaptureMode::timeLapse);
    // The options widget is itself the button, so a click on it opens the popover.
    QTest::mouseClick(options, Qt::LeftButton);
    ASSERT_TRUE(options->isOpen());
    EXPECT_EQ(options->popover()->width(), ModeOptions::kPopoverWidth);
    // Both sides are in global coordinates: the popover's last row may not lie below the button's
    // top edge.
    EXPECT_LE(options->popover()->geometry().bottom(), options->mapToGlobal(QPoint(0, 0)).y()) << "above the button";
    ASSERT_NE(labelStartingWith(*options, "A minute"), nullptr);
    EXPECT_EQ(labelStartingWith(*options, "A minute")->text(), "A minute of real time becomes about 4 seconds.");

    QAbstractButton* pill = pillTitled(*options, QStringLiteral("60×"));
    ASSERT_NE(pill, nullptr);
    QTest::mouseClick(pill, Qt::LeftButton);
    EXPECT_EQ(state.timeLapseStride(), 60);
    EXPECT_EQ(ModeOptions::summary(state), QStringLiteral("60×"));
    // The stride went from 15 to 60, so the caption falls from 4 seconds to 1. It is looked up
    // again by its opening words.
    EXPECT_EQ(labelStartingWith(*options, "A minute")->text(), "A minute of real time becomes about 1 seconds.");
    EXPECT_TRUE(options->isOpen()) << "a pill keeps the popover open";

    // The mode changes with the popover still open, so its pills must now be those of slow motion.
    state.setMode(CaptureMode::sloMo);
    QAbstractButton* eight = pillTitled(*options, QStringLiteral("8×"));
    ASSERT_NE(eight, nullptr);
    QTest::mouseClick(eight, Qt::LeftButton);
    EXPECT_EQ(state.sloMoFactor(), 8);

    // A second click on the button closes the popover.
    QTest::mouseClick(options, Qt::LeftButton);
    EXPECT_FALSE(options->isOpen());
}

// Portrait offers only the blur slider. Switching to cinematic with the popover open adds the
// focus pull row beside it, so both sliders can be compared.
TEST_F(ModeOptionsTest, TheFocusPullRowIsOnlyInCinematicAndItsSliderIsTheSmallerOne) {
    state.setMode(CaptureMode::portrait);
    options->setOpen(true);
    EXPECT_NE(options->blurSlider(), nullptr);
    EXPECT_EQ(options->focusPullSlider(), nullptr);
    ASSERT_NE(labelStartingWith(*options, "Linux provides"), nullptr);

    state.setMode(CaptureMode::cinematic);
    ASSERT_NE(options->focusPullSlider(), nullptr);
    EXPECT_LT(options->focusPullSlider()->height(), options->blurSlider()->height());
    EXPECT_NE(labelStartingWith(*options, "Focus transitions are computed"), nullptr);
    ASSERT_NE(labelStartingWith(*options, "1.2 s"), nullptr);
    // This slider counts in hundredths of a second, so 250 becomes 2.5 s. The blur slider counts
    // in tenths.
    options->focusPullSlider()->setValue(250);
    EXPECT_FLOAT_EQ(state.focusPullSeconds(), 2.5F);
    EXPECT_EQ(labelStartingWith(*options, "2.5 s")->text(), "2.5 s");
}

TEST_F(ModeOptionsTest, PhotoAndVideoHaveNoButtonAndTakeAnOpenPopoverAway) {
    for (const CaptureMode mode : kAllCaptureModes) {
        state.setMode(mode);
        EXPECT_EQ(options->isHidden(), mode == CaptureMode::photo || mode == CaptureMode::video)
            << toRaw(mode).toStdString();
    }
    state.setMode(CaptureMode::cinematic);
    options->setOpen(true);
    ASSERT_TRUE(options->isOpen());
    // The spy is attached while the popover is open, so it can show that the mode change closes it
    // once, not twice.
    QSignalSpy closed(options->popover(), &Popover::closed);
    state.setMode(CaptureMode::photo);
    EXPECT_FALSE(options->isOpen());
    EXPECT_TRUE(options->isHidden());
    EXPECT_EQ(closed.count(), 1);
    // A request to open made in photo mode is ignored, since the button it would hang from is
    // hidden.
    options->setOpen(true);
    EXPECT_FALSE(options->isOpen()) << "no popover without a button";
}

}  // namespace
