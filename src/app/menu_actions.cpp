/*
 * Turns menu choices into notifications posted through commands_ or into pages opened through
 * opener_. Page slots join a base address, read from the preferences at that moment, with a fixed
 * path. Each such address then goes through open(), which hands on only what webAddress() accepts
 * and logs the rest.
 */
#include "app/menu_actions.h"

#include "core/app_preferences.h"
#include "core/web_address.h"

#include <QDesktopServices>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMenuActions, "com.renholt.tamsel.menu")

MenuActions::UrlOpener MenuActions::desktopBrowser() {
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

// Both references must outlive this object, and the opener must be callable because open() invokes
// it without a check.
MenuActions::MenuActions(AppCommands& commands, const AppPreferences& preferences, UrlOpener opener,
                         QObject* parent)
    : QObject(parent), commands_(commands), preferences_(preferences), opener_(std::move(opener)) {}

void MenuActions::showShortcuts() { commands_.post(AppNotification::tamselShowShortcuts); }
void MenuActions::checkForUpdates() { commands_.post(AppNotification::orluneCheckForUpdates); }
void MenuActions::showSettings() { commands_.post(AppNotification::tamselOpenSettings); }

void MenuActions::showAllFeatures() { openPage(preferences_.productWebsite(), QStringLiteral("/features")); }
void MenuActions::showHelp() { openPage(preferences_.productWebsite(), QStringLiteral("/help")); }
void MenuActions::showPrivacyPolicy() { openPage(preferences_.productWebsite(), QStringLiteral("/legal/privacy")); }
void MenuActions::showSourceRepository() { openPage(preferences_.sourceRepository(), QString()); }
void MenuActions::showReleases() { openPage(preferences_.sourceRepository(), QStringLiteral("/releases")); }

void MenuActions::openPage(const QString& base, const QString& page) {
    // Trimming and chopping avoid a doubled slash: " site// " with "/help" becomes "site/help". An
    // empty base leaves only the path.
    QString address = base.trimmed();
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
    open(address + page);
}

void MenuActions::open(const QString& address) {
    const std::optional<QUrl> url = webAddress(address);
    if (!url) {
        qCInfo(lcMenuActions).noquote() << "Not a web address; not opened:" << address;
        return;
    }
    opener_(*url);
}
