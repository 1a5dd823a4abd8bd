// The settings row kit: what each row shows and writes, and how it follows
// its value.
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "settings/settings_row.h"
#include "settings/settings_group.h"
#include "settings/value_text.h"
#include "ui/controls/choice_capsule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QWheelEvent>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A value the test owns, counting the writes.
template <typename T>
struct Counted {
    T value{};
    int writes = 0;
    // Both functions hold a pointer to this object, so a copy of it would not be followed. Each
    // call of the setter counts, even when the value stays the same, which lets tests spot doubled
    // writes.
    SettingsRow::Binding<T> binding() {
        return {[this] { return value; },
                [this](const T& next) {
                    value = next;
                    ++writes;
                }};
    }
};

class SettingsRowTest : public ::testing::Test {
protected:
    // Shows a row in a card of a window, laid out.
    template <typename Row>
    Row* shown(Row* row, int width = 460) {
        // A widget takes one top-level layout, so this is called once per test; several rows go
        // into a column first. The layout hands the card to the window, which then owns and
        // deletes it.
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(SettingsGroup::section(QStringLiteral("Card"), row, &window_));
        // The stretch takes up the spare height, so rows keep their natural height and the height
        // checks mean something.
        layout->addStretch(1);
        window_.resize(width, 400);
        window_.show();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
        return row;
    }

    // Declared before the window, so it is in place before the window is built and outlasts it.
    ScopedTimeScale instant_{0};
    QWidget window_;
};

TEST_F(SettingsRowTest, TheLitChipClickedWritesItsValueOnceAndAValueOutsideLightsNone) {
    Counted<qint64> stride{45};
    SettingsRow* row = shown(SettingsRow::segmentedInt(QStringLiteral("Time Lapse speed"), stride.binding(),
                                                       {5, 15, 30, 60}, [](qint64 n) { return QString::number(n); }));
    EXPECT_EQ(row->choices()->selected(), -1) << "45 is none of the options";
    QTest::mouseClick(row->chips().at(1), Qt::LeftButton);
    EXPECT_EQ(stride.value, 15);
    EXPECT_EQ(row->choices()->selected(), 1);
    QTest::mouseClick(row->chips().at(1), Qt::LeftButton);
    EXPECT_EQ(stride.writes, 2) << "the lit chip writes its own value again, once";
    EXPECT_EQ(stride.value, 15);
}

TEST_F(SettingsRowTest, TheChipsShowTheirOptionsInCapitalsOnOneLine) {
    Counted<PhotoFormat> format{PhotoFormat::heif};
    // The label is independent of the value it stands for. "4:3" has no letters, so it must come
    // through the capitals unchanged.
    SettingsRow* row = shown(SettingsRow::segmentedChoice<PhotoFormat>(
        QStringLiteral("Format"), format.binding(),
        {{PhotoFormat::heif, QStringLiteral("heif")}, {PhotoFormat::jpeg, QStringLiteral("4:3")}}));
    EXPECT_EQ(row->choices()->selected(), 0);
    EXPECT_EQ(row->chips().at(0)->text(), QStringLiteral("HEIF"));
    EXPECT_EQ(row->chips().at(1)->text(), QStringLiteral("4:3"));
    for (const QAbstractButton* chip : row->chips())
        EXPECT_LE(chip->height(), chip->fontMetrics().height() + 12) << "one line";
}

TEST_F(SettingsRowTest, TheSliderWritesAsItMovesAndItsValueFollows) {
    Counted<double> bias{0.0};
    SettingsRow* row = shown(SettingsRow::slider(QStringLiteral("Exposure"), bias.binding(), -2, 2, 0.1,
                                                 [](double value) { return QString::asprintf("%+.1f EV", value); }));
    EXPECT_EQ(row->valueText(), QStringLiteral("+0.0 EV"));
    QSlider* slider = row->sliderControl();
    // Marks the handle as held, so the move below counts as a drag and not as a finished change.
    slider->setSliderDown(true);
    slider->setSliderPosition(25);  // 0.5, in tenths from -2
    EXPECT_DOUBLE_EQ(bias.value, 0.5);
    EXPECT_EQ(row->valueText(), QStringLiteral("+0.5 EV")) << "while it is still being dragged";
    slider->setSliderDown(false);
    // The value is changed without telling the row, which has no signal to hear it by, so
    // refresh() has to read it again. The slider counts steps from the minimum: (-1.3 + 2) / 0.1
    // is 7.
    bias.value = -1.3;
    row->refresh();
    EXPECT_EQ(slider->value(), 7);
    EXPECT_EQ(row->valueText(), QStringLiteral("-1.3 EV"));
}

TEST_F(SettingsRowTest, TwoRowsOnOneValueFollowEachOther) {
    OrluneState state;
    const SettingsRow::Binding<bool> grid{[&state] { return state.gridEnabled(); },
                                          [&state](const bool& on) { state.setGridEnabled(on); }};
    SettingsRow* first = SettingsRow::toggle(QStringLiteral("Grid"), QString(), grid);
    SettingsRow* second = SettingsRow::toggle(QStringLiteral("Grid again"), QString(), grid);
    shown(SettingsRow::column({first, SettingsRow::divider(), second}));
    // A binding only reads and writes; it does not announce changes. This connection is what makes
    // the second row read the state again after a click on the first.
    for (SettingsRow* row : {first, second})
        QObject::connect(&state, &OrluneState::gridEnabledChanged, row, &SettingsRow::refresh);
    // Taken from the state instead of assumed, so the test does not depend on the grid's default.
    const bool before = state.gridEnabled();
    QTest::mouseClick(first->switchButton(), Qt::LeftButton);
    EXPECT_EQ(state.gridEnabled(), !before);
    EXPECT_EQ(second->switchButton()->isChecked(), !before);
}

TEST_F(SettingsRowTest, ARowWithoutASubtitleHasNoSecondLine) {
    Counted<bool> on{true};
    SettingsRow* bare = SettingsRow::toggle(QStringLiteral("Grid"), QString(), on.binding());
    SettingsRow* full = SettingsRow::toggle(QStringLiteral("Grid"), QStringLiteral("Rule-of-thirds overlay"), on.binding());
    shown(SettingsRow::column({bare, SettingsRow::divider(), full}));
    // An empty subtitle must create no label at all. A hidden one would still be found here.
    EXPECT_EQ(bare->findChild<QWidget*>(QStringLiteral("rowSubtitle")), nullptr);
    EXPECT_NE(full->findChild<QWidget*>(QStringLiteral("rowSubtitle")), nullptr);
    EXPECT_LT(bare->height(), full->height());
}

TEST_F(SettingsRowTest, AClickAnywhereOnAnActionRowActsOnce) {
    int runs = 0;
    SettingsRow* row = shown(SettingsRow::button(QStringLiteral("Show captures folder"), [&runs] { ++runs; }));
    QAbstractButton* button = row->rowButton();
    // The button's geometry is in its parent's coordinates, so it can be compared with the row's
    // own rectangle, which starts at 0, 0.
    EXPECT_EQ(button->geometry(), row->rect()) << "the whole row takes the click";
    // Between the title and the glyph.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() * 2 / 3, button->height() / 2));
    EXPECT_EQ(runs, 1);
}

TEST_F(SettingsRowTest, AOneRowCardHasNoDivider) {
    SettingsRow* row = SettingsRow::info(QStringLiteral("Saves to"), [] { return QStringLiteral("\u2014"); });
    shown(SettingsRow::column({row}));
    // Other tests pass their dividers to column() explicitly; with a single row it must not add
    // one of its own.
    EXPECT_TRUE(window_.findChildren<QWidget*>(QStringLiteral("rowDivider")).isEmpty());
}

TEST_F(SettingsRowTest, ALongValueWrapsIntoRightAlignedLinesNoWiderThanTheLimit) {
    // The path contains no spaces, so the text has to be broken inside it for the value to wrap.
    const QString path = QStringLiteral("/home/someone/Pictures/a-folder-with-a-very-long-name/and-another-one/"
                                        "yet-another-level-down/Tamsel/Captures/2026/December");
    SettingsRow* row = shown(SettingsRow::info(QStringLiteral("Saves to"), [&path] { return path; }), 700);
    auto* value = row->findChild<ValueText*>(QStringLiteral("rowValue"));
    ASSERT_NE(value, nullptr);
    // The row still reports the whole path: wrapping is a matter of drawing and puts no breaks
    // into the text.
    EXPECT_EQ(row->valueText(), path);
    EXPECT_LE(value->width(), SettingsRow::kValueWidth);
    const QList<QRectF> lines = value->lineRects(value->width());
    ASSERT_GE(lines.size(), 2) << "it wraps";
    for (const QRectF& line : lines) {
        EXPECT_LE(line.width(), SettingsRow::kValueWidth + 0.5);
        EXPECT_NEAR(line.right(), value->width(), 1.0) << "right-aligned";
    }
    EXPECT_GE(value->height(), value->heightForWidth(value->width())) << "never cut";
    // QRect's right() is left + width - 1, one pixel short of the true edge, and the tolerance of
    // 1.5 leaves room for that.
    EXPECT_NEAR(value->geometry().right(), row->width() - SettingsRow::kHorizontalPadding, 1.5);
}

TEST_F(SettingsRowTest, AMenuShowsTheBoundLabelAndWritesTheChosenValue) {
    Counted<bool> animates{false};
    SettingsRow* row = shown(SettingsRow::menu<bool>(QStringLiteral("Animation"), QString(), animates.binding(),
                                                     {{true, QStringLiteral("On")}, {false, QStringLiteral("Off")}}));
    QComboBox* box = row->menuBox();
    EXPECT_EQ(box->currentText(), QStringLiteral("Off"));
    // Emitting the signal by hand does not move the box's own index, so the "On" expected below
    // can only come from the row reading its value again.
    box->activated(0);  // as choosing "On" in the pop-up does
    EXPECT_TRUE(animates.value);
    EXPECT_EQ(animates.writes, 1);
    EXPECT_EQ(box->currentText(), QStringLiteral("On"));
}

TEST_F(SettingsRowTest, TheWheelScrollsThePageUntilAControlIsChosen) {
    Counted<double> bias{0};
    // Starts on the first entry, so a turn downwards has "Off" to go to. The slider starts
    // mid-range for the same reason.
    Counted<bool> animates{true};
    SettingsRow* slider = SettingsRow::slider(QStringLiteral("Exposure"), bias.binding(), -2, 2, 0.1,
                                              [](double value) { return QString::number(value); });
    SettingsRow* menu = SettingsRow::menu<bool>(QStringLiteral("Animation"), QString(), animates.binding(),
                                                {{true, QStringLiteral("On")}, {false, QStringLiteral("Off")}});
    QScrollArea page;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(slider);
    column->addWidget(menu);
    // Makes the content far taller than the 300 pixel page, so there is something to scroll.
    column->addSpacing(2000);
    page.setWidget(content);
    page.setWidgetResizable(true);
    page.resize(460, 300);
    page.show();
    page.activateWindow();
    // A widget has keyboard focus only in the active window, and the second half of each case
    // depends on focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

    // Whether the control took the turn; one it leaves goes on to the page
    // (Qt passes only a real wheel's events on, so the test stops here).
    const auto turnDown = [](QWidget* over) {
        const QPointF at(over->width() / 2.0, over->height() / 2.0);
        // An angle of -120 is one notch of an ordinary wheel, turned towards the user.
        QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
        return wheel.isAccepted();
    };
    struct Case {
        const char* name;
        QWidget* control;
        // A reference, so each check reads the counter as it stands then and not as it was when
        // the table was built.
        const int& writes;
    };
    for (const Case& row : {Case{"slider", slider->sliderControl(), bias.writes},
                            Case{"menu", menu->menuBox(), animates.writes}}) {
        // Takes the focus away from both controls, so each case begins with its control not
        // chosen.
        page.setFocus();
        EXPECT_FALSE(turnDown(row.control)) << row.name << ": passed over, it leaves the turn to the page";
        EXPECT_EQ(row.writes, 0) << row.name << ": and keeps its value";

        row.control->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(row.control->hasFocus());
        EXPECT_TRUE(turnDown(row.control)) << row.name;
        // Exactly one write for one notch: the turn must not reach the binding twice, for instance
        // once from the control and once more from a refresh.
        EXPECT_EQ(row.writes, 1) << row.name << ": chosen, the wheel changes it";
    }
}

TEST_F(SettingsRowTest, ANotAvailableRowShowsItsReasonAndNoControl) {
    SettingsRow* row = shown(SettingsRow::unavailable(QStringLiteral("Flash"), [] { return QStringLiteral("None."); }));
    EXPECT_EQ(row->valueText(), QStringLiteral("None."));
    // The search covers descendants at any depth, so not even a disabled switch or chip may be
    // left in the row.
    EXPECT_TRUE(row->findChildren<QAbstractButton*>().isEmpty());
}

}  // namespace
