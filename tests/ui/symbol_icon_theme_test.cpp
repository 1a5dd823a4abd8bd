// Which drawing a symbol takes: the desktop's icon theme where one is set,
// our own where the theme is only the last-resort "hicolor".
#include "ui/painting/symbol_icons.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr char kThemedName[] = "camera-photo-symbolic";  // what "camera.fill" asks the theme for

// An icon theme folder holding one scalable icon, kThemedName.
void writeTheme(const QDir& root, const QString& name) {
    ASSERT_TRUE(root.mkpath(name + QStringLiteral("/scalable")));
    QFile index(root.filePath(name + QStringLiteral("/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Test\nDirectories=scalable\n\n"
                "[scalable]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    QFile glyph(root.filePath(name + QStringLiteral("/scalable/") + QLatin1String(kThemedName) + QStringLiteral(".svg")));
    ASSERT_TRUE(glyph.open(QIODevice::WriteOnly));
    glyph.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16"/></svg>)");
}

class SymbolIconTheme : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(themes_.isValid());
        writeTheme(QDir(themes_.path()), QStringLiteral("hicolor"));
        writeTheme(QDir(themes_.path()), QStringLiteral("orlune-test-desktop"));
        searchPaths_ = QIcon::themeSearchPaths();
        themeName_ = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes_.path()});
    }
    void TearDown() override {
        QIcon::setThemeSearchPaths(searchPaths_);
        QIcon::setThemeName(themeName_);
    }

private:
    QTemporaryDir themes_;
    QStringList searchPaths_;
    QString themeName_;
};

TEST_F(SymbolIconTheme, TheDesktopsThemeIsUsedWhereItHasTheIcon) {
    QIcon::setThemeName(QStringLiteral("orlune-test-desktop"));
    EXPECT_EQ(SymbolIcons::icon(QStringLiteral("camera.fill")).name(), QLatin1String(kThemedName));
}

TEST_F(SymbolIconTheme, OurOwnDrawingsWhereTheThemeIsOnlyTheLastResort) {
    // hicolor holds applications' icons; where it is the theme, no desktop
    // theme was chosen and its index is not read at all.
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QIcon icon = SymbolIcons::icon(QStringLiteral("camera.fill"));
    EXPECT_TRUE(icon.name().isEmpty());
    EXPECT_FALSE(icon.pixmap(16, 16).isNull());
}

}  // namespace
