#pragma once

#include "core/app_commands.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class AppPreferences;

// The targets of the brand-mark menu's items: three post app-wide commands,
// the others open pages of the product web site or of the public source
// repository, whose base addresses are settings. Only web addresses
// (webAddress()) are ever handed to the browser.
class MenuActions : public QObject {
    Q_OBJECT

public:
    // Hands a web address to the desktop's browser.
    using UrlOpener = std::function<void(const QUrl&)>;

    // Opens pages with the desktop's default browser.
    static UrlOpener desktopBrowser();

    // The site and repository addresses are read from `preferences` at each use.
    MenuActions(AppCommands& commands, const AppPreferences& preferences, UrlOpener opener,
                QObject* parent = nullptr);

public Q_SLOTS:
    void showShortcuts();
    void checkForUpdates();
    void showSettings();
    void showAllFeatures();
    void showHelp();
    void showPrivacyPolicy();
    // The repository's page and its "/releases" page.
    void showSourceRepository();
    void showReleases();
    // Opens the address when it is a web address; anything else does nothing.
    void open(const QString& address);

private:
    void openPage(const QString& base, const QString& page);

    AppCommands& commands_;
    const AppPreferences& preferences_;
    UrlOpener opener_;
};
