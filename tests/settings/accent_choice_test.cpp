// The custom accent is tried in its colour window and kept only by OK:
// Cancel, Escape and closing the window put the previous choice back. Every
// accent-coloured control on screen follows each pick at once, and the card
// shows one divider between the choices and the backdrop.
#include "core/app_preferences.h"
#include "settings/appearance_section.h"
#include "settings/colour_choice_row.h"
#include "settings/settings_tab_bar.h"
#include "settings/swatch_button.h"
#include "settings_tab_rig.h"
#include "support/spin_until.h"
#include "ui/controls/accent_tick.h"
#include "ui/controls/colour_panel.h"
#include "ui/painting/palette.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <functional>

namespace {

// Palette is set through static calls rather than read from the preferences, so the fixture has to
// join the two itself and undo its change afterwards; otherwise one test's accent would colour the
// next.
class AccentChoiceTest : public SettingsTabRig {
protected:
    void SetUp() override {
        // The palette follows the stored accent, as the application makes it.
        const auto follow = [this] {
            const QVariant custom = models_.preferences.storedValue(QLatin1String(PreferenceKeys::accentCustom));
            // An invalid QVariant means no custom colour is stored, and it is passed on as nullopt
            // rather than as an empty string.
            Palette::setAccentSettings(models_.preferences.accentChoice(),
                                       custom.isValid() ? std::optional(custom.toString()) : std::nullopt);
        };
        models_.preferences.setAccentChoice(AccentChoice::orlune);
        // Called by hand because the connections below are made later, so the write above reaches
        // the palette through this call.
        follow();
        QObject::connect(&models_.preferences, &AppPreferences::accentChoiceChanged, follow);
        QObject::connect(&models_.preferences, &AppPreferences::accentCustomChanged, follow);
    }
    void TearDown() override {
        // The screen goes first, so that closing the colour window and resetting the palette have
        // none of its widgets left to repaint.
        screen_.reset();
        if (models_.colours.panel()) models_.colours.panel()->close();
        Palette::setAccentSettings(AccentChoice::orlune, std::nullopt);
    }

    // The chosen sub-tab's capsule as it is on screen, not drawn afresh.
    QColor capsuleOnScreen() {
        SettingsTabBar* bar = screen_->tabBar();
        // Inside the capsule's rounded left end, clear of its words.
        const QRectF capsule = bar->capsuleRect();
        const QPoint centre = bar->mapTo(screen_.get(), QPointF(capsule.left() + 7, capsule.center().y()).toPoint());
        // The grabbed image is in device pixels while the mapped point is in logical ones, hence
        // the scaling below: at a ratio of 2 the point (20, 30) is read at (40, 60).
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(screen_->winId()).toImage();
        return shown.pixelColor(centre * shown.devicePixelRatio());
    }
    static bool alike(const QColor& a, const QColor& b) {
        // The differences of the three channels are summed, which allows for small shifts in what
        // the screen returns: (250, 4, 3) against pure red gives 5 + 4 + 3 = 12 and passes, (250,
        // 4, 4) gives 13 and fails.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 12;
    }
};

TEST_F(AccentChoiceTest, OkKeepsTheColourAndCancelEscapeOrClosingPutTheChoiceBack) {
    const struct {
        const char* what;
        std::function<void(QColorDialog&)> leave;
        bool kept;
    } table[] = {
        {"OK", [](QColorDialog& panel) { panel.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); },
         true},
        {"Cancel",
         [](QColorDialog& panel) { panel.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); },
         false},
        {"Escape", [](QColorDialog& panel) { QTest::keyClick(&panel, Qt::Key_Escape); }, false},
        {"closing the window", [](QColorDialog& panel) { panel.close(); }, false},
    };
    screen(SettingsTab::look);
    ColourChoiceRow* accent = screen_->column()->findChild<AppearanceSection*>(QStringLiteral("appearanceSection"))
                                  ->accentRow();
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        // Each round starts from a choice and a stored custom colour that both differ from the red
        // picked below, so a choice put back can be told from one that was kept, and a lost custom
        // colour shows too.
        models_.preferences.setAccentChoice(AccentChoice::orlune);
        models_.preferences.setAccentCustom(QStringLiteral("00FF00"));
        QTest::mouseClick(accent->customChip(), Qt::LeftButton);
        QColorDialog* panel = models_.colours.panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->findChild<QDialogButtonBox*>(), nullptr) << "the window offers OK and Cancel";

        panel->setCurrentColor(Qt::red);
        EXPECT_EQ(Palette::accent().rgb(), QColor(Qt::red).rgb()) << "a pick is shown at once";
        // The palette has changed by the time the call returns, but the repaint reaches the screen
        // through the event loop, so the pixels are waited for.
        EXPECT_TRUE(spinUntil([&] { return alike(capsuleOnScreen(), Qt::red); }))
            << "the chosen sub-tab's capsule follows: " << capsuleOnScreen().name().toStdString();

        // The panel is still asked for its visibility after it has been left, so leaving must not
        // destroy it on the spot.
        row.leave(*panel);
        EXPECT_FALSE(panel->isVisible());
        if (row.kept) {
            EXPECT_EQ(models_.preferences.accentChoice(), AccentChoice::custom);
            EXPECT_EQ(models_.preferences.accentCustom(), QStringLiteral("FF0000"));
        } else {
            EXPECT_EQ(models_.preferences.accentChoice(), AccentChoice::orlune);
            EXPECT_EQ(models_.preferences.accentCustom(), QStringLiteral("00FF00"));
            EXPECT_EQ(Palette::accent(), Palette::orluneYellow());
            EXPECT_TRUE(spinUntil([&] { return alike(capsuleOnScreen(), Palette::orluneYellow()); }))
                << capsuleOnScreen().name().toStdString();
        }
    }
}

TEST_F(AccentChoiceTest, TheAppearanceCardHasOneDividerAboveTheBackdrop) {
    screen(SettingsTab::look);
    auto* section = screen_->column()->findChild<AppearanceSection*>(QStringLiteral("appearanceSection"));
    int across = 0;
    // Height tells a horizontal divider from other lines that share the object name; a line of any
    // other height is not counted.
    for (const QWidget* line : section->findChildren<QWidget*>(QStringLiteral("lookHairline")))
        if (line->height() == 1) ++across;
    EXPECT_EQ(across, 1);
}

}  // namespace
