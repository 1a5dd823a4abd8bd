#include "core/app_preferences.h"
#include "settings/icon_picker.h"
#include "settings/icon_switcher.h"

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
        for (const QString& name : IconSwitcher::variants()) {
            const QString file = IconSwitcher::iconFile(name, IconSwitcher::installedIconsFolder());
            ASSERT_FALSE(file.isEmpty()) << name.toStdString();
            ASSERT_TRUE(QFile::copy(file, path(name)));
        }
        QApplication::setWindowIcon(QIcon());
    }
    void TearDown() override { QApplication::setWindowIcon(QIcon()); }

    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name + QStringLiteral(".svg")); }
    static QImage windowIcon() { return QApplication::windowIcon().pixmap(32).toImage(); }
    QImage iconOf(const QString& name) const { return QIcon(path(name)).pixmap(32).toImage(); }

    QTemporaryDir folder_;
    AppPreferences preferences_{[] { return ColorScheme::light; }};
};

TEST_F(IconSwitcherTest, MidnightIsChosenUntilAnotherIsPicked) {
    IconSwitcher switcher(preferences_, folder_.path());
    EXPECT_EQ(switcher.current(), QStringLiteral("midnight"));
    IconPicker picker(switcher, IconPicker::readPictures(folder_.path()));
    EXPECT_TRUE(picker.swatches().front()->isChecked());
}

TEST_F(IconSwitcherTest, ChoosingRoseStoresItAndMakesItTheWindowIcon) {
    IconSwitcher switcher(preferences_, folder_.path());
    IconPicker picker(switcher, IconPicker::readPictures(folder_.path()));
    picker.swatches().back()->click();
    EXPECT_EQ(switcher.current(), QStringLiteral("rose"));
    EXPECT_EQ(preferences_.selectedIcon(), QStringLiteral("rose"));
    EXPECT_TRUE(switcher.message().isEmpty());
    EXPECT_EQ(windowIcon(), iconOf(QStringLiteral("rose")));
    EXPECT_TRUE(picker.swatches().back()->isChecked());
    EXPECT_FALSE(picker.swatches().front()->isChecked());
}

TEST_F(IconSwitcherTest, AMissingPictureShowsTheMessageAndChangesNothingUntilTheNextSuccess) {
    IconSwitcher switcher(preferences_, folder_.path());
    switcher.select(QStringLiteral("rose"));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("graphite"))));
    IconPicker picker(switcher, IconPicker::readPictures(folder_.path()));
    picker.swatches().at(1)->click();
    EXPECT_EQ(switcher.message(), QStringLiteral("That icon is missing from the installed files."));
    EXPECT_EQ(picker.messageLabel()->text(), switcher.message());
    EXPECT_FALSE(picker.messageLabel()->isHidden());
    EXPECT_EQ(switcher.current(), QStringLiteral("rose"));
    EXPECT_EQ(preferences_.selectedIcon(), QStringLiteral("rose"));
    EXPECT_EQ(windowIcon(), iconOf(QStringLiteral("rose")));

    picker.swatches().at(2)->click();
    EXPECT_TRUE(switcher.message().isEmpty());
    EXPECT_TRUE(picker.messageLabel()->isHidden());
    EXPECT_EQ(switcher.current(), QStringLiteral("silver"));
}

TEST_F(IconSwitcherTest, AStoredNameThatIsNoVariantMarksNothingAndLoadsNothing) {
    // A picture lying beside the folder, which a name with a path would reach.
    QFile::copy(path(QStringLiteral("rose")), QDir(folder_.path()).filePath(QStringLiteral("../x.svg")));
    QFile::copy(path(QStringLiteral("rose")), path(QStringLiteral("nonsense")));
    for (const QString& stored : {QStringLiteral("../x"), QStringLiteral("nonsense")}) {
        preferences_.setSelectedIcon(stored);
        IconSwitcher switcher(preferences_, folder_.path());
        EXPECT_EQ(switcher.current(), stored);
        IconPicker picker(switcher, IconPicker::readPictures(folder_.path()));
        for (const QAbstractButton* swatch : picker.swatches()) EXPECT_FALSE(swatch->isChecked());
        IconSwitcher::applySavedAtLaunch(preferences_, folder_.path());
        EXPECT_TRUE(QApplication::windowIcon().isNull()) << stored.toStdString();
        switcher.select(stored);
        EXPECT_FALSE(switcher.message().isEmpty());
        EXPECT_TRUE(QApplication::windowIcon().isNull());
    }
    QFile::remove(QDir(folder_.path()).filePath(QStringLiteral("../x.svg")));
}

TEST_F(IconSwitcherTest, LaunchAppliesAChosenIconButNotTheDefault) {
    preferences_.setSelectedIcon(QStringLiteral("rose"));
    IconSwitcher::applySavedAtLaunch(preferences_, folder_.path());
    EXPECT_EQ(windowIcon(), iconOf(QStringLiteral("rose")));

    QApplication::setWindowIcon(QIcon());
    preferences_.setSelectedIcon(QStringLiteral("midnight"));
    IconSwitcher::applySavedAtLaunch(preferences_, folder_.path());
    EXPECT_TRUE(QApplication::windowIcon().isNull());
}

TEST_F(IconSwitcherTest, TheLabelsReadAsNames) {
    IconSwitcher switcher(preferences_, folder_.path());
    IconPicker picker(switcher, {});
    QStringList labels;
    for (const QAbstractButton* swatch : picker.swatches()) labels << swatch->text();
    EXPECT_EQ(labels, (QStringList{"Midnight", "Graphite", "Silver", "Space Blue", "Rose"}));
}

TEST_F(IconSwitcherTest, EveryInstalledIconReads) {
    for (const QString& name : IconSwitcher::variants()) {
        EXPECT_FALSE(IconSwitcher::iconImage(name, IconSwitcher::installedIconsFolder()).isNull())
            << name.toStdString();
    }
}

}  // namespace
