#pragma once

#include "platform/color_scheme.h"
#include "settings/settings_tab.h"
#include "ui/backdrop.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class AnimatedValue;
class AppPreferences;
class CaptureCore;
class CaptureSection;
class ColourPanel;
class Hotkeys;
class IconSwitcher;
class OrluneState;
class PhotoLibrary;
class ProfileStore;
class QScrollArea;
class SettingsTabBar;
class UpdateCheck;

// The settings tab: a capsule tab bar (Look, Camera, Tray, Shortcuts, About)
// over a scrolling column of the chosen tab's groups, each a caption in
// capitals over a glass panel. A new screen always opens on Look; a tab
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
    };

    static constexpr int kColumnSpacing = 26;
    static constexpr double kPanelRadius = 13;
    static constexpr QSize kBackdropTileSize{58, 36};
    static constexpr double kBackdropTileRadius = 8;

    explicit SettingsScreen(const Models& models, QWidget* parent = nullptr);

    SettingsTab tab() const { return tab_; }
    // Shows a tab, as its button does.
    void setTab(SettingsTab tab);
    SettingsTabBar* tabBar() const { return tabBar_; }
    // The current tab's column of groups.
    QWidget* column() const { return column_; }
    // The Look tab's icon switcher, once its app-icon group has loaded.
    IconSwitcher* iconSwitcher() const { return iconSwitcher_; }

    // A settings group: the title in capitals as a caption (wrapping, never
    // cut) over a glass panel holding `content` (none: an empty panel).
    static QWidget* section(const QString& title, QWidget* content, QWidget* parent);
    // A backdrop's tile, 58 × 36 points with corners of 8: the sheet colour
    // under one glow per colour pool; the wallpaper choice a picture symbol
    // on the recessed fill.
    static QImage backdropTile(Backdrop backdrop, ColorScheme scheme, double devicePixelRatio = 1.0);

Q_SIGNALS:
    // The app-icon group has its switcher and picker.
    void iconsLoaded();

private:
    QWidget* buildColumn(SettingsTab tab);
    QWidget* lookGroups();
    QWidget* appIconGroup();
    QWidget* cameraGroups();

    Models models_;
    SettingsTab tab_ = SettingsTab::look;
    SettingsTabBar* tabBar_;
    QScrollArea* scroll_;
    QPointer<QWidget> column_;
    // A picture of the column being left, while it fades out.
    QPointer<QWidget> leaving_;
    AnimatedValue* fade_;
    IconSwitcher* iconSwitcher_ = nullptr;  // a child, made once the pictures are read
};
