/*
 * Checks that application commands travel by name: a notification turns into its text and back, a
 * post reaches the observers of that name, and an orlune URL is turned into a post. AppCommands is
 * the hub; URLCommands is built on one, picks a notification or none from a URL and posts it
 * there. The tests listen through observe, with a counter the callback raises, or through a spy on
 * the posted signal, whose first argument is the name.
 */
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/url_commands.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Takes the first argument of each recorded emission as text, so the spied signal needs at least
// one argument; front() on an empty list is undefined.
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
        {AppNotification::orluneRecordWindow, "orlune.recordWindow"},
        {AppNotification::orluneMenuBarIconChanged, "orlune.menuBarIconChanged"},
        {AppNotification::orluneURLCaptureArea, "orlune.url.captureArea"},
        {AppNotification::orluneURLCaptureWindow, "orlune.url.captureWindow"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(toRaw(row.notification), QString::fromLatin1(row.text));
        EXPECT_EQ(appNotificationFromRaw(QString::fromLatin1(row.text)), row.notification);
    }
    // A known name with one letter added gives none, so the whole text has to match and not just
    // its beginning.
    EXPECT_EQ(appNotificationFromRaw(QStringLiteral("orlune.toggleRecordingX")), std::nullopt);
}

TEST(AppCommandsTest, ObserversHearOnlyTheirNameWhileTheyLive) {
    AppCommands commands;
    int opened = 0;
    int toggled = 0;
    // Held by pointer so that the test can end the observer's life while the hub lives on.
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
    // The post has returned, but the callback still waits in the event queue until processEvents
    // runs it: 0 before, 1 after.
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
    // The scheme must be orlune exactly. A host decides alone, so the path and query after
    // record-screen are ignored; without a host the path counts, less its outer slashes, so
    // /record-screen/ matches and /record/screen names nothing.
    for (const auto& row : cases)
        EXPECT_EQ(URLCommands::command(QUrl(QString::fromLatin1(row.url))), row.posts) << row.url;
}

TEST(URLCommandsTest, HandlingPostsTheCommandsName) {
    AppCommands appCommands;
    // A spy records from its construction on, so it is made before the first URL is handled.
    QSignalSpy posted(&appCommands, &AppCommands::posted);
    const URLCommands commands(appCommands);
    commands.handle(QUrl(QStringLiteral("orlune://record-screen")));
    commands.handle(QUrl(QStringLiteral("mailto:record-screen")));
    commands.handle(QUrl(QStringLiteral("orlune://unknown")));
    // Three URLs leave one name: the foreign scheme and the unknown command post nothing.
    EXPECT_EQ(postedNames(posted), QStringList{QStringLiteral("orlune.toggleRecording")});
}

}  // namespace
