#pragma once

#include "platform/desktop/file_manager_reveal.h"
#include "settings/settings_tab.h"

#include <QFuture>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class AnimatedValue;
class AppCommands;
class AppPreferences;
class CaptureCore;
class ColourPanel;
class Hotkeys;
class IconSwitcher;
class OrluneState;
class PhotoLibrary;
class ProfileStore;
class QScrollArea;
class SettingsTabBar;
class TraySection;
class UpdateCheck;
class WidgetHelp;

// The settings tab: a capsule tab bar (Look, Camera, Tray, Shortcuts, About)
// over a scrolling column of the chosen tab's groups, each a caption in
// capitals over a glass panel, some with a footnote under it. A new screen always opens on Look; a tab
// change slides the bar's accent capsule and fades the new column in on one
// spring.
class SettingsScreen : public QWidget {
    Q_OBJECT

public:
    struct Models {
        OrluneState& state;
        CaptureCore& capture;
        ProfileStore& profiles;
        PhotoLibrary& library;
        AppPreferences& preferences;
        UpdateCheck& updates;
        Hotkeys& hotkeys;
        // The application's one colour picker, for the custom colours.
        ColourPanel& colours;
        AppCommands& commands;
    };
    // What lives above the settings: the desktop's opener of pages, whether
    // the desktop shows tray icons, and its file manager. Each may be empty:
    // nothing opens; a tray host is taken to be there; the desktop's file
    // manager (FileManagerReveal).
    struct Hooks {
        std::function<void(const QUrl&)> open;
        std::function<bool()> trayHostPresent;
        std::function<QFuture<FileManagerReveal::Shown>(const QString& folder)> showFolder;
    };

    explicit SettingsScreen(const Models& models, Hooks hooks = {}, QWidget* parent = nullptr);

    SettingsTab tab() const { return tab_; }
    // Shows a tab, as its button does.
    void setTab(SettingsTab tab);
    SettingsTabBar* tabBar() const { return tabBar_; }
    // The current tab's column of groups.
    QWidget* column() const { return column_; }
    // The Look tab's icon switcher, once its app-icon group has loaded.
    IconSwitcher* iconSwitcher() const { return iconSwitcher_; }
    // The widget help sheet while it is open.
    WidgetHelp* widgetHelp() const;
    void showWidgetHelp();
    // A tray host came or went: the Tray tab, if it shows, says so.
    void setTrayHostPresent(bool present);

Q_SIGNALS:
    // The app-icon group has its switcher and picker.
    void iconsLoaded();

private:
    QWidget* buildColumn(SettingsTab tab);
    QWidget* lookGroups();
    QWidget* appIconGroup();
    QWidget* aboutGroups();
    QWidget* accessGroups();

    Models models_;
    Hooks hooks_;
    SettingsTab tab_ = SettingsTab::look;
    SettingsTabBar* tabBar_;
    QScrollArea* scroll_;
    QPointer<QWidget> column_;
    // A picture of the column being left, while it fades out.
    QPointer<QWidget> leaving_;
    AnimatedValue* fade_;
    IconSwitcher* iconSwitcher_ = nullptr;  // a child, made once the pictures are read
    QPointer<WidgetHelp> widgetHelp_;
    QPointer<TraySection> traySection_;
};
