// Pictures of the Look tab in both schemes and of the About tab with a
// release on offer, kept in the build folder for a person to look at.
#include "settings_tab_rig.h"
#include "support/picture_checks.h"
#include "ui/painting/palette.h"

#include <QDir>

namespace {

class LookPicturesTest : public SettingsTabRig {};

TEST_F(LookPicturesTest, LookInBothSchemesAndAboutWithARelease) {
    const QDir folder(QStringLiteral(SETTINGS_TESTS_PICTURES));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const auto keep = [&folder](QWidget& shown, const QString& name) {
        shown.resize(760, 1500);  // the whole column, unscrolled
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QImage picture = shown.grab().toImage();
        EXPECT_TRUE(isNotBlank(picture)) << name.toStdString();
        picture.save(folder.filePath(name + QStringLiteral(".png")));
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SettingsScreen& shown = screen(SettingsTab::look);
        Palette::applyColorScheme(&shown, scheme);
        ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown.iconSwitcher() != nullptr; }, 30000));
        keep(shown, scheme == ColorScheme::dark ? QStringLiteral("look-dark") : QStringLiteral("look-light"));
    }
    models_.updates.setAvailable(UpdateCheck::Release{QStringLiteral("2.1.0"), QStringLiteral("Notes"), QUrl(),
                                                      std::nullopt, std::nullopt});
    keep(screen(SettingsTab::about), QStringLiteral("about-release"));
}

}  // namespace
