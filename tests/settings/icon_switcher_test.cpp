/*
 * Drives the icon switcher and the picker over it against a temporary folder of copied icons, so
 * missing and stray files can be staged while the installed ones stay untouched. Tests build a
 * switcher from the preferences and that folder, give it to a picker, click swatches, then compare
 * the switcher's current icon, the stored preference and the application's window icon. The window
 * icon is shared by the whole process, so the fixture clears it before and after each test. The
 * launch step is called on its own and needs only the preferences and the folder.
 */
#include "core/app_preferences.h"
#include "core/icon_switcher.h"
#include "settings/app_icon/icon_picker.h"
#include "support/hand_edited_setting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A resource folder of our own holding the installed icons, so a test can
// take one away.
class IconSwitcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-filled folder. QFile::copy refuses to overwrite, so two variants sharing one stored
        // name would fail here too.
        for (const AppIcon icon : IconSwitcher::variants()) {
            const QString file = IconSwitcher::iconFile(icon, IconSwitcher::installedIconsFolder());
            ASSERT_FALSE(file.isEmpty()) << IconSwitcher::label(icon).toStdString();
            ASSERT_TRUE(QFile::copy(file, path(icon)));
        }
        QApplication::setWindowIcon(QIcon());
    }
    void TearDown() override { QApplication::setWindowIcon(QIcon()); }

    // The installed pictures are named after the stored names.
    QString path(AppIcon icon) const { return QDir(folder_.path()).filePath(toRaw(icon) + QStringLiteral(".svg")); }
    // QIcon has no equality operator, so icons are compared as images rendered at the same size,
    // here and in iconOf().
    static QImage windowIcon() { return QApplication::windowIcon().pixmap(32).toImage(); }
    QImage iconOf(AppIcon icon) const { return QIcon(path(icon)).pixmap(32).toImage(); }

    QTemporaryDir folder_;
    AppPreferences preferences_{[] { return ColorScheme::light; }};
};

TEST_F(IconSwitcherTest, MidnightIsChosenUntilAnotherIsPicked) {
    IconSwitcher switcher(preferences_, folder_.path());
    EXPECT_EQ(switcher.current(), AppIcon::midnight);
    IconPicker picker(switcher, IconPicker::readPictures(folder_.path()));
    EXPECT_TRUE(picker.swatches().front()->isChecked());
}

TEST_F(IconSwitcherTest, ChoosingRoseStoresItAndMakesItTheWindowIcon) {
    IconSwitcher switcher(preferences_, folder_.path());
    IconPicker picker(switcher, IconPicker::readPictures(folder_.path()));
    picker.swatches().back()->click();
    EXPECT_EQ(switcher.current(), AppIcon::rose);
    EXPECT_EQ(preferences_.selectedIcon(), AppIcon::rose);
    EXPECT_TRUE(switcher.message().isEmpty());
    EXPECT_EQ(windowIcon(), iconOf(AppIcon::rose));
    EXPECT_TRUE(picker.swatches().back()->isChecked());
    EXPECT_FALSE(picker.swatches().front()->isChecked());
}

TEST_F(IconSwitcherTest, AMissingPictureShowsTheMessageAndChangesNothingUntilTheNextSuccess) {
    IconSwitcher switcher(preferences_, folder_.path());
    // Rose is chosen first, so keeping the old icon can be told apart from falling back to the
    // default, Midnight.
    switcher.select(AppIcon::rose);
    ASSERT_TRUE(QFile::remove(path(AppIcon::graphite)));
    IconPicker picker(switcher, IconPicker::readPictures(folder_.path()));
    picker.swatches().at(1)->click();
    EXPECT_EQ(switcher.message(), QStringLiteral("That icon is missing from the installed files."));
    EXPECT_EQ(picker.messageLabel()->text(), switcher.message());
    // isHidden() reads the label's own state. isVisible() would be false whatever the message,
    // since the test does not show the picker.
    EXPECT_FALSE(picker.messageLabel()->isHidden());
    EXPECT_EQ(switcher.current(), AppIcon::rose);
    EXPECT_EQ(preferences_.selectedIcon(), AppIcon::rose);
    EXPECT_EQ(windowIcon(), iconOf(AppIcon::rose));

    picker.swatches().at(2)->click();
    EXPECT_TRUE(switcher.message().isEmpty());
    EXPECT_TRUE(picker.messageLabel()->isHidden());
    EXPECT_EQ(switcher.current(), AppIcon::silver);
}

TEST_F(IconSwitcherTest, AStoredNameThatIsNoVariantLightsNoTileAndLoadsNothing) {
    // A picture lying beside the folder, which a name with a path would reach.
    const QString outside = QDir(folder_.path()).filePath(QStringLiteral("../x.svg"));
    QFile::copy(path(AppIcon::rose), outside);
    // This stray file lies inside the folder under a matching name, so the name has to be refused
    // for being no variant, not for lacking a picture.
    QFile::copy(path(AppIcon::rose), QDir(folder_.path()).filePath(QStringLiteral("nonsense.svg")));
    for (const QString& stored : {QStringLiteral("../x"), QStringLiteral("nonsense")}) {
        editSettingByHand(QStringLiteral("selectedIcon"), stored);
        IconSwitcher switcher(preferences_, folder_.path());
        EXPECT_EQ(switcher.current(), std::nullopt);
        EXPECT_EQ(preferences_.selectedIcon(), AppIcon::midnight) << "the installed icon is what shows";
        IconPicker picker(switcher, IconPicker::readPictures(folder_.path()));
        for (const QAbstractButton* swatch : picker.swatches()) EXPECT_FALSE(swatch->isChecked()) << stored.toStdString();
        IconSwitcher::applySavedAtLaunch(preferences_, folder_.path());
        EXPECT_TRUE(QApplication::windowIcon().isNull()) << stored.toStdString();
    }
    // The file sits next to the temporary folder, so QTemporaryDir does not remove it along with
    // its own contents.
    QFile::remove(outside);
}

TEST_F(IconSwitcherTest, LaunchAppliesAChosenIconButNotTheDefault) {
    preferences_.setSelectedIcon(AppIcon::rose);
    IconSwitcher::applySavedAtLaunch(preferences_, folder_.path());
    EXPECT_EQ(windowIcon(), iconOf(AppIcon::rose));

    // Clears the Rose icon left by the first half; otherwise the null check below could not tell
    // whether Midnight was skipped.
    QApplication::setWindowIcon(QIcon());
    preferences_.setSelectedIcon(AppIcon::midnight);
    IconSwitcher::applySavedAtLaunch(preferences_, folder_.path());
    EXPECT_TRUE(QApplication::windowIcon().isNull());
}

TEST_F(IconSwitcherTest, TheLabelsReadAsNames) {
    IconSwitcher switcher(preferences_, folder_.path());
    IconPicker picker(switcher, {});
    QStringList labels;
    for (const QAbstractButton* swatch : picker.swatches()) labels << swatch->text();
    // The other tests pick swatches by position and rely on this order: front is Midnight, at(1)
    // Graphite, at(2) Silver and back Rose.
    EXPECT_EQ(labels, (QStringList{"Midnight", "Graphite", "Silver", "Space Blue", "Rose"}));
}

TEST_F(IconSwitcherTest, EveryInstalledIconReads) {
    for (const AppIcon icon : IconSwitcher::variants()) {
        EXPECT_FALSE(IconSwitcher::iconImage(icon, IconSwitcher::installedIconsFolder()).isNull())
            << IconSwitcher::label(icon).toStdString();
    }
}

}  // namespace
