/*
 * Checks the card of capture settings in both directions: a click on a switch or chip, or a move
 * of the slider, must reach the state or the preferences, and a change made there must show in the
 * controls. The fixture owns both models and builds the section over them when it is first asked
 * for, so a value can be stored before any widget exists. Buttons are worked through click(),
 * which needs no visible widget, so the section is not shown.
 */
#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "settings/capture_section.h"
#include "settings/settings_row.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

class CaptureSectionTest : public ::testing::Test {
protected:
    QStringList chipTexts(const QString& title) {
        QStringList texts;
        for (const QAbstractButton* chip : section().row(title)->chips()) texts << chip->text();
        return texts;
    }
    // Returns each checked chip rather than the first, so a test can tell one lit chip from two or
    // from none.
    QStringList litChips(const QString& title) {
        QStringList texts;
        for (const QAbstractButton* chip : section().row(title)->chips())
            if (chip->isChecked()) texts << chip->text();
        return texts;
    }
    // Matches the exact label and gives null when no chip has it, so callers must pass a text that
    // chipTexts() would list.
    QAbstractButton* chip(const QString& title, const QString& text) {
        for (QAbstractButton* chip : section().row(title)->chips())
            if (chip->text() == text) return chip;
        return nullptr;
    }
    // Built on first use so that a test can store a value beforehand and check how the section
    // reads it at the start, as the burst and timer tests do.
    CaptureSection& section() {
        if (!section_) section_ = std::make_unique<CaptureSection>(state_, preferences_);
        return *section_;
    }

    // section_ is declared last and so destroyed first, while the state and preferences it was
    // built on still exist.
    OrluneState state_;
    AppPreferences preferences_{[] { return ColorScheme::light; }};
    std::unique_ptr<CaptureSection> section_;
};

TEST_F(CaptureSectionTest, NineRowsWithADividerBetweenEachTwo) {
    QStringList titles;
    for (const SettingsRow* row : section().rows()) titles << row->title();
    EXPECT_EQ(titles, (QStringList{"Grid", "Level", "Format", "Aspect", "Timer", "Burst frames", "Exposure",
                                   "Timer sounds", "Face guide"}));
    // Dividers stand between rows and not at the ends, so nine rows give eight. The child widgets
    // are counted as well, to match the number reported with what was made.
    EXPECT_EQ(section().dividerCount(), 8);
    EXPECT_EQ(section().findChildren<QWidget*>(QStringLiteral("rowDivider")).size(), 8);
}

TEST_F(CaptureSectionTest, TheSwitchesWriteTheirSettingsAndFollowThem) {
    using Setter = void (OrluneState::*)(bool);
    using Getter = bool (OrluneState::*)() const;
    // Getters and setters are held as member pointers so that the same steps run for each switch:
    // click it and read the state, then set the state and read the switch.
    const std::vector<std::tuple<QString, Getter, Setter>> rows{
        {"Grid", &OrluneState::gridEnabled, &OrluneState::setGridEnabled},
        {"Level", &OrluneState::levelEnabled, &OrluneState::setLevelEnabled},
        {"Timer sounds", &OrluneState::timerSounds, &OrluneState::setTimerSounds},
        {"Face guide", &OrluneState::showFaceGuide, &OrluneState::setShowFaceGuide},
    };
    for (const auto& [title, get, set] : rows) {
        QAbstractButton* toggle = section().row(title)->switchButton();
        ASSERT_NE(toggle, nullptr) << title.toStdString();
        const bool before = (state_.*get)();
        EXPECT_EQ(toggle->isChecked(), before);
        toggle->click();
        EXPECT_EQ((state_.*get)(), !before) << title.toStdString();
        (state_.*set)(before);
        EXPECT_EQ(toggle->isChecked(), before) << title.toStdString();
    }
}

TEST_F(CaptureSectionTest, TheFormatChipsShowCapitalsAndStoreLowerCase) {
    EXPECT_EQ(chipTexts("Format"), (QStringList{"HEIF", "JPEG"}));
    chip("Format", "JPEG")->click();
    EXPECT_EQ(state_.format(), PhotoFormat::jpeg);
    EXPECT_EQ(litChips("Format"), QStringList{"JPEG"});
    // PNG can be stored but has no chip, so the lit chip must follow the stored value and not stay
    // on the last one clicked.
    state_.setFormat(PhotoFormat::png);
    EXPECT_TRUE(litChips("Format").isEmpty()) << "a value outside the options lights no chip";
}

TEST_F(CaptureSectionTest, AnAspectChipSetsTheAspectAndExactlyOneIsLit) {
    EXPECT_EQ(chipTexts("Aspect"), (QStringList{"4:3", "16:9", "1:1"}));
    chip("Aspect", "16:9")->click();
    EXPECT_EQ(state_.aspect(), OrluneState::Aspect::sixteenNine);
    EXPECT_EQ(litChips("Aspect"), QStringList{"16:9"});
}

TEST_F(CaptureSectionTest, AStoredBurstOutsideTheOptionsShowsTwentyAndIsNotWritten) {
    // Stored before section() is first called, so the section meets 30 while being built. It shows
    // 20 and leaves the 30 in place until a chip is clicked.
    preferences_.setBurstLimitRaw(30);
    EXPECT_EQ(chipTexts("Burst frames"), (QStringList{"10", "20", "40", "80", "120"}));
    EXPECT_EQ(litChips("Burst frames"), QStringList{"20"});
    EXPECT_EQ(preferences_.burstLimitRaw(), 30);
    chip("Burst frames", "40")->click();
    EXPECT_EQ(preferences_.burstLimitRaw(), 40);
    EXPECT_EQ(litChips("Burst frames"), QStringList{"40"});
    // The options tried pass through unchanged; the others give 20, whether between options (30),
    // just past the largest (121), zero or negative.
    for (const auto& [stored, shown] : std::vector<std::pair<qint64, qint64>>{
             {10, 10}, {120, 120}, {0, 20}, {-5, 20}, {121, 20}, {30, 20}}) {
        EXPECT_EQ(CaptureSection::burstOption(stored), shown) << stored;
    }
}

TEST_F(CaptureSectionTest, TheTimerChipsReadOffAndSeconds) {
    state_.setTimerSeconds(0);
    EXPECT_EQ(chipTexts("Timer"), (QStringList{"OFF", "3s", "5s", "7s", "10s", "15s"}));
    EXPECT_EQ(litChips("Timer"), QStringList{"OFF"});
    chip("Timer", "7s")->click();
    EXPECT_EQ(state_.timerSeconds(), 7);
    EXPECT_EQ(litChips("Timer"), QStringList{"7s"});
}

TEST_F(CaptureSectionTest, TheExposureReadsWithASignAndTheSliderStopsAtTwoStops) {
    // Zero takes a plus sign, and one decimal is kept even for whole stops.
    const std::vector<std::pair<double, QString>> texts{
        {-1.5, "-1.5 EV"}, {0.0, "+0.0 EV"}, {2.0, "+2.0 EV"}, {0.3, "+0.3 EV"}, {-2.0, "-2.0 EV"}};
    for (const auto& [bias, text] : texts) {
        state_.setExposureBias(bias);
        EXPECT_EQ(section().row("Exposure")->valueText(), text) << bias;
        EXPECT_EQ(CaptureSection::exposureText(bias), text);
    }
    // The slider counts tenths of a stop from -2.
    QSlider* slider = section().exposureSlider();
    // A tenth per step from -2 to 2 gives positions 0 to 40. QSlider clamps setValue() to its
    // range, so 100 lands on 40 and -100 on 0; position 5 is -2 + 0.5 = -1.5.
    slider->setValue(100);
    EXPECT_DOUBLE_EQ(state_.exposureBias(), 2.0);
    slider->setValue(-100);
    EXPECT_DOUBLE_EQ(state_.exposureBias(), -2.0);
    slider->setValue(5);
    EXPECT_DOUBLE_EQ(state_.exposureBias(), -1.5);
    EXPECT_EQ(section().row("Exposure")->valueText(), QStringLiteral("-1.5 EV"));
}

}  // namespace
