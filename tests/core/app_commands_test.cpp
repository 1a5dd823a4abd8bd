#include "app/menu_actions.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/url_commands.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList postedNames(const QSignalSpy& spy) {
    QStringList names;
    for (const QList<QVariant>& arguments : spy) names << arguments.front().toString();
    return names;
}

TEST(AppCommandsTest, NamesAreTheirTextsAndRoundTrip) {
    const struct {
        AppNotification notification;
        const char* text;
    } cases[] = {
        {AppNotification::tamselOpenSettings, "tamselOpenSettings"},
        {AppNotification::tamselReportIssue, "tamselReportIssue"},
        {AppNotification::tamselShowShortcuts, "tamselShowShortcuts"},
        {AppNotification::tamselShowContinuityHelp, "tamselShowContinuityHelp"},
        {AppNotification::tamselReplayOnboarding, "tamselReplayOnboarding"},
        {AppNotification::tamselShowWhatsNew, "tamselShowWhatsNew"},
        {AppNotification::orluneCheckForUpdates, "orlune.checkForUpdates"},
        {AppNotification::orluneToggleRecording, "orlune.toggleRecording"},
        {AppNotification::orluneRecordRegion, "orlune.recordRegion"},
        {AppNotification::orluneMenuBarIconChanged, "orlune.menuBarIconChanged"},
        {AppNotification::orluneURLCaptureArea, "orlune.url.captureArea"},
        {AppNotification::orluneURLCaptureWindow, "orlune.url.captureWindow"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(toRaw(row.notification), QString::fromLatin1(row.text));
        EXPECT_EQ(appNotificationFromRaw(QString::fromLatin1(row.text)), row.notification);
    }
    EXPECT_EQ(appNotificationFromRaw(QStringLiteral("orlune.toggleRecordingX")), std::nullopt);
}

TEST(AppCommandsTest, ObserversHearOnlyTheirNameWhileTheyLive) {
    AppCommands commands;
    int opened = 0;
    int toggled = 0;
    auto observer = std::make_unique<QObject>();
    commands.observe(AppNotification::tamselOpenSettings, observer.get(), [&] { ++opened; });
    commands.observe(AppNotification::orluneToggleRecording, observer.get(), [&] { ++toggled; });

    commands.post(AppNotification::tamselOpenSettings);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(toggled, 0);

    observer.reset();
    commands.post(AppNotification::tamselOpenSettings);  // nobody listens: lost, no harm
    EXPECT_EQ(opened, 1);
}

TEST(AppCommandsTest, AQueuedObserverRunsOnALaterTurn) {
    AppCommands commands;
    int redrawn = 0;
    QObject observer;
    commands.observe(AppNotification::orluneMenuBarIconChanged, &observer, [&] { ++redrawn; }, Qt::QueuedConnection);
    commands.post(AppNotification::orluneMenuBarIconChanged);
    EXPECT_EQ(redrawn, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(redrawn, 1);
}

TEST(URLCommandsTest, CommandsComeFromTheHostElseThePath) {
    const struct {
        const char* url;
        std::optional<AppNotification> posts;
    } cases[] = {
        {"orlune://record-screen", AppNotification::orluneToggleRecording},
        {"orlune:/record-screen/", AppNotification::orluneToggleRecording},
        {"orlune:record-screen", AppNotification::orluneToggleRecording},
        {"orlune:///record-screen", AppNotification::orluneToggleRecording},
        {"orlune://record-screen/ignored/path?and=query", AppNotification::orluneToggleRecording},
        {"orlune://capture-area", AppNotification::orluneURLCaptureArea},
        {"orlune://capture-window", AppNotification::orluneURLCaptureWindow},
        {"orlune://record", std::nullopt},
        {"orlune://record-screen-now", std::nullopt},
        {"orlune://capture-area-now", std::nullopt},
        {"orlune:/record/screen", std::nullopt},
        {"orlune://", std::nullopt},
        {"https://record-screen", std::nullopt},
        {"orlunex://record-screen", std::nullopt},
        {"record-screen", std::nullopt},
    };
    for (const auto& row : cases)
        EXPECT_EQ(URLCommands::command(QUrl(QString::fromLatin1(row.url))), row.posts) << row.url;
}

TEST(URLCommandsTest, HandlingPostsTheCommandsName) {
    AppCommands appCommands;
    QSignalSpy posted(&appCommands, &AppCommands::posted);
    const URLCommands commands(appCommands);
    commands.handle(QUrl(QStringLiteral("orlune://record-screen")));
    commands.handle(QUrl(QStringLiteral("mailto:record-screen")));
    commands.handle(QUrl(QStringLiteral("orlune://unknown")));
    EXPECT_EQ(postedNames(posted), QStringList{QStringLiteral("orlune.toggleRecording")});
}

class MenuActionsTest : public ::testing::Test {
protected:
    QList<QUrl> opened;
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    AppCommands commands;
    MenuActions actions{commands, preferences, [this](const QUrl& url) { opened << url; }};
};

TEST_F(MenuActionsTest, CommandItemsPostTheirNames) {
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
        opened.clear();
        actions.open(QString::fromLatin1(row.address));
        EXPECT_EQ(opened.size(), row.opens ? 1 : 0) << row.address;
    }

    preferences.setProductWebsite(QStringLiteral("file:///home"));
    opened.clear();
    actions.showHelp();
    EXPECT_TRUE(opened.isEmpty()) << "a base address of another scheme opens nothing";
}

}  // namespace
