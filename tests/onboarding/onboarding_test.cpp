/*
 * Drives the onboarding card as a user would, by clicks and typed text, and checks what it shows,
 * what it stores and what it hands on. A fixture holds the preferences, the command channel and a
 * log of handed-on names, and each test builds its onboarding on top of these. Clicks on the tiles
 * of page 3 go through to the stored preferences, and finishing goes to both the preferences and
 * the log. Settings edited by hand are written before the onboarding is built, so the tiles are
 * judged on their first state.
 */
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/icon_switcher.h"
#include "core/time_scale.h"
#include "onboarding/onboarding.h"
#include "onboarding/onboarding_pages.h"
#include "support/hand_edited_setting.h"
#include "ui/painting/palette.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, but loops inside one test share its preferences
// and log, so they reset what they check again.
class OnboardingTest : public ::testing::Test {
protected:
    // The onboarding's callback holds the fixture's this, so the returned object must not outlive
    // the fixture; a local in the test body is destroyed in time. The tests read isVisible(),
    // which is true only once the window has been shown, hence the show() here.
    std::unique_ptr<Onboarding> make(QSize window = {1000, 800}) {
        auto onboarding = std::make_unique<Onboarding>(
            preferences_, commands_,
            [this](const std::optional<QString>& name) { handed_.push_back(name); }, Onboarding::kPageCount,
            Onboarding::Options{});
        onboarding->resize(window);
        onboarding->show();
        return onboarding;
    }

    // Finds tiles by object name anywhere below page 3. The tests pick them by position, so the
    // order in which the page creates them matters.
    static QList<QAbstractButton*> tiles(const Onboarding& onboarding, const QString& name) {
        return onboarding.pageWidget(3)->findChildren<QAbstractButton*>(name);
    }

    // Declared first, so the scale is set before the other members are built and lifted only after
    // they are gone.
    ScopedTimeScale instant_{0};
    // The system scheme is fixed to light, so a dark result can only come from a choice made in
    // the test, not from the machine's theme.
    AppPreferences preferences_{[] { return ColorScheme::light; }};
    AppCommands commands_;
    // One entry for each finish, also when there is no name: the size counts the finishes, and
    // nullopt stands for no name.
    std::vector<std::optional<QString>> handed_;
};

TEST_F(OnboardingTest, PageZeroHasNoBackAndFourDotsTheFirstInTheAccent) {
    auto onboarding = make();
    EXPECT_EQ(onboarding->page(), 0);
    EXPECT_FALSE(onboarding->backButton()->isVisible());
    EXPECT_TRUE(onboarding->skipButton()->isVisible());
    const QList<QColor> dots = onboarding->dotColours();
    ASSERT_EQ(dots.size(), 4);
    EXPECT_EQ(dots.front(), Palette::accent());
    for (qsizetype dot = 1; dot < dots.size(); ++dot) EXPECT_NE(dots.at(dot), Palette::accent());
}

TEST_F(OnboardingTest, ContinueStepsThroughThePagesThenFinishes) {
    auto onboarding = make();
    // Three clicks lead to pages 1, 2 and 3, and not even reaching the last page counts as
    // onboarded; only the fourth click, below, finishes.
    for (int page = 1; page <= 3; ++page) {
        QTest::mouseClick(onboarding->continueButton(), Qt::LeftButton);
        EXPECT_EQ(onboarding->page(), page);
        EXPECT_TRUE(onboarding->backButton()->isVisible());
        EXPECT_EQ(onboarding->dotColours().at(page), Palette::accent());
        EXPECT_FALSE(preferences_.hasOnboarded());
    }
    QTest::mouseClick(onboarding->continueButton(), Qt::LeftButton);
    EXPECT_TRUE(preferences_.hasOnboarded());
    ASSERT_EQ(handed_.size(), 1u);
    EXPECT_EQ(handed_.front(), std::nullopt);
}

TEST_F(OnboardingTest, BackReturnsAPageAndGoesOnPageZero) {
    auto onboarding = make();
    onboarding->advance();
    QTest::mouseClick(onboarding->backButton(), Qt::LeftButton);
    EXPECT_EQ(onboarding->page(), 0);
    EXPECT_FALSE(onboarding->backButton()->isVisible());
}

TEST_F(OnboardingTest, SkipFinishesFromEveryPage) {
    for (int page = 0; page < Onboarding::kPageCount; ++page) {
        // The preferences outlive each round's onboarding, so without this reset a true left by
        // the previous round would pass for this one.
        preferences_.setHasOnboarded(false);
        handed_.clear();
        auto onboarding = make();
        for (int step = 0; step < page; ++step) onboarding->advance();
        QTest::mouseClick(onboarding->skipButton(), Qt::LeftButton);
        EXPECT_TRUE(preferences_.hasOnboarded()) << page;
        EXPECT_EQ(handed_.size(), 1u) << page;
    }
}

TEST_F(OnboardingTest, TheNameIsHandedOnTrimmedAndOnlyWhenThereIsOne) {
    const std::vector<std::pair<QString, std::optional<QString>>> names{
        {"  Ann  ", QStringLiteral("Ann")}, {"   ", std::nullopt}, {"", std::nullopt}, {"\tBo\n", QStringLiteral("Bo")}};
    for (const auto& [typed, expected] : names) {
        handed_.clear();
        auto onboarding = make();
        // The tab marks the one entry set directly, which covers the line break in the same string
        // as well.
        if (typed.contains(QLatin1Char('\t'))) {
            onboarding->nameField()->setText(typed);  // keys the test cannot type
        } else {
            QTest::keyClicks(onboarding->nameField(), typed);
        }
        onboarding->finish();
        ASSERT_EQ(handed_.size(), 1u);
        EXPECT_EQ(handed_.front(), expected) << typed.toStdString();
    }
}

TEST_F(OnboardingTest, TheGlowMovesDownTheCardPageByPage) {
    auto onboarding = make();
    for (int page = 0; page < Onboarding::kPageCount; ++page) {
        while (onboarding->page() < page) onboarding->advance();
        const QWidget* card = onboarding->card();
        // The centre sits a twentieth of the card's height lower on each page: 0.10 on page 0,
        // 0.20 on page 2.
        EXPECT_NEAR(onboarding->glowCentre().y() / card->height(), 0.10 + 0.05 * page, 1e-9) << page;
        EXPECT_NEAR(onboarding->glowCentre().x(), card->width() / 2.0, 1e-9);
    }
}

TEST_F(OnboardingTest, TheCardIs580WideAndBetween470And680TallInAnyWindow) {
    // The smallest window is narrower and lower than the card, which keeps its size and overhangs:
    // at 400 wide, a 580 card starts at x = -90, and both centres come to 199.
    for (const QSize window : {QSize(400, 300), QSize(600, 560), QSize(1000, 800), QSize(2400, 1600)}) {
        auto onboarding = make(window);
        for (int page = 0; page < Onboarding::kPageCount; ++page) {
            const QRect card = onboarding->card()->geometry();
            EXPECT_EQ(card.width(), 580);
            EXPECT_GE(card.height(), 470);
            EXPECT_LE(card.height(), 680);
            EXPECT_EQ(card.center().x(), QRect(QPoint(), window).center().x());
            onboarding->advance();
        }
    }
    // The height follows the argument between the two limits: 100 is raised to 470, 500 stays and
    // 2000 is cut to 680.
    EXPECT_EQ(Onboarding::cardHeight(100), 470);
    EXPECT_EQ(Onboarding::cardHeight(500), 500);
    EXPECT_EQ(Onboarding::cardHeight(2000), 680);
}

TEST_F(OnboardingTest, ThePagesHoldTheirRows) {
    auto onboarding = make();
    // Page, object name and expected count; the search takes in nested widgets, so rows inside
    // groups are counted too.
    const std::vector<std::tuple<int, QString, qsizetype>> counts{
        {1, "featureRow", 25}, {1, "featureGroup", 5}, {2, "usageRow", 6},
        {3, "themeOption", 3}, {3, "iconTile", 5},     {3, "runnerTile", 9}};
    for (const auto& [page, name, count] : counts) {
        EXPECT_EQ(onboarding->pageWidget(page)->findChildren<QWidget*>(name).size(), count) << name.toStdString();
    }
    EXPECT_EQ(onboarding->pageWidget(0)->findChildren<QLineEdit*>().size(), 1);
    EXPECT_EQ(onboarding->nameField()->placeholderText(), QStringLiteral("Optional"));
}

TEST_F(OnboardingTest, TheUsagePageStatesTheCaptureShortcuts) {
    EXPECT_EQ(Onboarding::captureShortcutsText("Ctrl+Alt+3", "Ctrl+Alt+4", "Ctrl+Alt+5", "Ctrl+Alt+R"),
              QStringLiteral("Ctrl+Alt+3, Ctrl+Alt+4 and Ctrl+Alt+5 for the screen, a region and a window; "
                             "Ctrl+Alt+R to record"));
}

TEST_F(OnboardingTest, SystemIsMarkedUntilDarkIsPicked) {
    auto onboarding = make();
    const QList<QAbstractButton*> themes = tiles(*onboarding, "themeOption");
    ASSERT_EQ(themes.size(), 3);
    // Collecting the text of every checked chip shows in one comparison that System is marked and
    // that nothing else is.
    QStringList lit;
    for (const QAbstractButton* theme : themes)
        if (theme->isChecked()) lit << theme->text();
    EXPECT_EQ(lit, QStringList{"System"});
    themes.at(2)->click();
    EXPECT_EQ(preferences_.appearance(), Appearance::dark);
    EXPECT_EQ(preferences_.panelColorScheme(), ColorScheme::dark);
    EXPECT_TRUE(themes.at(2)->isChecked());
    EXPECT_FALSE(themes.at(1)->isChecked());
}

// A theme stored under a text this build does not know (a hand edit, another
// build) is no option, so no chip is marked; choosing one writes it over.
TEST_F(OnboardingTest, AnUnknownStoredThemeMarksNoChipUntilOneIsPicked) {
    // "Dark" with a capital is as unknown as "zebra": the stored text has to match exactly.
    for (const char* unknown : {"zebra", "", "Dark"}) {
        SCOPED_TRACE(unknown);
        editSettingByHand(QStringLiteral("appearance"), QString::fromUtf8(unknown));
        auto onboarding = make();
        const QList<QAbstractButton*> themes = tiles(*onboarding, "themeOption");
        ASSERT_EQ(themes.size(), 3);
        for (const QAbstractButton* theme : themes) EXPECT_FALSE(theme->isChecked()) << theme->text().toStdString();
        themes.at(1)->click();
        EXPECT_EQ(preferences_.storedAppearance(), Appearance::system);
        EXPECT_TRUE(themes.at(1)->isChecked());
    }
}

TEST_F(OnboardingTest, TheIconTilesFollowThePagesOwnSwitcher) {
    auto onboarding = make();
    const QList<QAbstractButton*> icons = tiles(*onboarding, "iconTile");
    ASSERT_EQ(icons.size(), 5);
    EXPECT_EQ(icons.at(3)->toolTip(), QStringLiteral("Space Blue"));
    EXPECT_TRUE(icons.front()->isChecked());
    icons.back()->click();
    EXPECT_EQ(onboarding->icons().current(), AppIcon::rose);
    EXPECT_EQ(preferences_.selectedIcon(), AppIcon::rose);
    EXPECT_TRUE(icons.back()->isChecked());
    EXPECT_FALSE(icons.front()->isChecked());
}

TEST_F(OnboardingTest, HikingStoresHikeAndPostsOnce) {
    auto onboarding = make();
    // Set up after the onboarding is built, so only what the click posts is counted.
    QSignalSpy posted(&commands_, &AppCommands::posted);
    const QList<QAbstractButton*> runners = tiles(*onboarding, "runnerTile");
    ASSERT_EQ(runners.size(), 9);
    EXPECT_EQ(runners.back()->toolTip(), QStringLiteral("Hiking"));
    runners.back()->click();
    EXPECT_EQ(preferences_.menuBarIcon(), MenuBarIcon::hike);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.at(0).at(0).toString(), toRaw(AppNotification::orluneMenuBarIconChanged));
    EXPECT_TRUE(runners.back()->isChecked());
}

TEST_F(OnboardingTest, AnEmptyStoredRunnerMarksTheFirstTile) {
    editSettingByHand(QStringLiteral("menuBarIcon"), QString());
    auto onboarding = make();
    const QList<QAbstractButton*> runners = tiles(*onboarding, "runnerTile");
    ASSERT_EQ(runners.size(), 9);
    EXPECT_TRUE(runners.front()->isChecked());
    // Together with the check above, this proves that exactly one tile is marked.
    for (qsizetype tile = 1; tile < runners.size(); ++tile) EXPECT_FALSE(runners.at(tile)->isChecked());
}

TEST_F(OnboardingTest, ARunnerWithoutItsFrameShowsItsFallbackSymbol) {
    auto onboarding = make();
    const QList<QAbstractButton*> runners = tiles(*onboarding, "runnerTile");
    // Tiles and kAllMenuBarIcons are compared index by index, so both must keep the same order.
    for (std::size_t index = 0; index < kAllMenuBarIcons.size(); ++index) {
        const MenuBarIcon runner = kAllMenuBarIcons[index];
        const QString frame = runnerFramePath(runner);
        const QString expected = frame.isEmpty() ? fallbackSymbol(runner) : frame;
        EXPECT_EQ(runners.at(static_cast<qsizetype>(index))->property("glyph").toString(), expected);
    }
    // The loop takes its expected value from fallbackSymbol itself and would not notice a wrong
    // symbol there; this pins one to a literal.
    EXPECT_EQ(fallbackSymbol(MenuBarIcon::hike), QStringLiteral("figure.hiking"));
}

}  // namespace
