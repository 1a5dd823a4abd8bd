// The brand-mark menu's items: the commands they post and the pages they open.
#include "app/menu_actions.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A QSignalSpy is a list with one entry per emission, and each entry is that emission's argument
// list. The first argument is taken as the command's name, so the signal must carry at least one
// argument or front() has nothing to return.
QStringList postedNames(const QSignalSpy& spy) {
    QStringList names;
    for (const QList<QVariant>& arguments : spy) names << arguments.front().toString();
    return names;
}

class MenuActionsTest : public ::testing::Test {
protected:
    // Members are built in this order and actions receives commands and preferences, so both must
    // stay declared above it. The opener writes into this list and starts no browser.
    QList<QUrl> opened;
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    AppCommands commands;
    MenuActions actions{commands, preferences, [this](const QUrl& url) { opened << url; }};
};

TEST_F(MenuActionsTest, CommandItemsPostTheirNames) {
    // The spy records from its construction on, so it has to exist before the first item is
    // invoked.
    QSignalSpy posted(&commands, &AppCommands::posted);
    actions.showShortcuts();
    actions.checkForUpdates();
    actions.showSettings();
    EXPECT_EQ(postedNames(posted), (QStringList{QStringLiteral("tamselShowShortcuts"),
                                                QStringLiteral("orlune.checkForUpdates"),
                                                QStringLiteral("tamselOpenSettings")}));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(MenuActionsTest, SitePagesHangOffTheConfiguredAddresses) {
    // The website ends in a slash and the repository does not, yet the expected addresses have
    // exactly one slash at each join: "tamsel/" gives "tamsel/features", and "tamsel" gives
    // "tamsel/releases".
    preferences.setProductWebsite(QStringLiteral("https://example.org/tamsel/"));
    preferences.setSourceRepository(QStringLiteral("https://example.com/renholt/tamsel"));
    actions.showAllFeatures();
    actions.showHelp();
    actions.showPrivacyPolicy();
    actions.showSourceRepository();
    actions.showReleases();
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/tamsel/features")),
                                   QUrl(QStringLiteral("https://example.org/tamsel/help")),
                                   QUrl(QStringLiteral("https://example.org/tamsel/legal/privacy")),
                                   QUrl(QStringLiteral("https://example.com/renholt/tamsel")),
                                   QUrl(QStringLiteral("https://example.com/renholt/tamsel/releases"))}));
}

TEST_F(MenuActionsTest, OnlyWebAddressesAreOpened) {
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://example.org/help", true},
        {"http://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"https:///no-host", false},
        {"not an address at all", false},
        {"", false},
    };
    for (const auto& row : cases) {
        // The list grows across calls, so it is emptied for each row to make its size 0 or 1 for
        // that address alone.
        opened.clear();
        actions.open(QString::fromLatin1(row.address));
        EXPECT_EQ(opened.size(), row.opens ? 1 : 0) << row.address;
    }

    // The same rule holds for pages built from a preference, not just for addresses passed to
    // open().
    preferences.setProductWebsite(QStringLiteral("file:///home"));
    opened.clear();
    actions.showHelp();
    EXPECT_TRUE(opened.isEmpty()) << "a base address of another scheme opens nothing";
}

}  // namespace
