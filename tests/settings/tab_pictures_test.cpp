// Pictures of the Camera, Tray and Shortcuts tabs and the widget help sheet
// in both schemes, kept in the build folder for a person to look at.
#include "settings/widget_help.h"
#include "settings/widgets_section.h"
#include "settings/settings_row.h"
#include "settings_tab_rig.h"
#include "support/picture_checks.h"
#include "ui/painting/palette.h"

#include <QAbstractButton>
#include <QDir>

namespace {

class TabPicturesTest : public SettingsTabRig {};

TEST_F(TabPicturesTest, TheThreeTabsAndTheHelpSheetInBothSchemes) {
    const QString folder = QStringLiteral(SETTINGS_TESTS_PICTURES);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString schemeName = scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const auto& [tab, name] : std::vector<std::pair<SettingsTab, QString>>{
                 {SettingsTab::camera, "camera"}, {SettingsTab::menuBar, "tray"}, {SettingsTab::access, "shortcuts"}}) {
            SettingsScreen& shown = screen(tab);
            Palette::applyColorScheme(&shown, scheme);
            const QImage picture = shown.grab().toImage();
            EXPECT_TRUE(isNotBlank(picture)) << name.toStdString();
            picture.save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name, schemeName)));
        }
        // The sheet over the Shortcuts tab, still shown.
        QTest::mouseClick(find<WidgetsSection>(QStringLiteral("widgetsSection"))->helpRow()->rowButton(),
                          Qt::LeftButton);
        WidgetHelp* sheet = screen_->widgetHelp();
        ASSERT_NE(sheet, nullptr);
        Palette::applyColorScheme(sheet, scheme);
        const QImage picture = sheet->grab().toImage();
        EXPECT_TRUE(isNotBlank(picture));
        picture.save(QDir(folder).filePath(QStringLiteral("widget-help-%1.png").arg(schemeName)));
        sheet->doneButton()->click();
    }
}

}  // namespace
