#pragma once

#include <QObject>

class AppCommands;
class AppPreferences;
class CaptureCore;
class CaptureCoordinator;
class CountdownPresenter;
class Gallery;
class OrluneState;
class PhotoLibrary;
class ProfileStore;
class QSystemTrayIcon;
class ScreenRecorder;
class Screenshot;
class UpdateCheck;

// The menu-bar (tray) item with its panel of actions.
class MenuBarController : public QObject {
    Q_OBJECT

public:
    struct Models {
        CaptureCoordinator& coordinator;
        ScreenRecorder& recorder;
        Gallery& gallery;
        CaptureCore& capture;
        UpdateCheck& updates;
        PhotoLibrary& library;
        ProfileStore& profiles;
        AppPreferences& preferences;
        OrluneState& state;
        CountdownPresenter& countdown;
        Screenshot& screenshot;
        AppCommands& commands;
    };

    // Installs the item and follows the menu-bar-icon command and the
    // recorder's recording flag.
    explicit MenuBarController(const Models& models, QObject* parent = nullptr);

    // The tray item; empty while no menu-bar item is shown.
    QSystemTrayIcon* item() const { return item_; }

    // Shows the item when the setting asks for it.
    void install();
    // Redraws the item's icon.
    void refreshIcon();
    // Stops the animation, removes the item and closes the panel.
    void remove();

private:
    Models models_;
    QSystemTrayIcon* item_ = nullptr;
};
