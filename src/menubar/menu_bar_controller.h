#pragma once

#include "menubar/menu_bar_models.h"
#include "menubar/menu_bar_panel.h"
#include "platform/desktop/file_manager_reveal.h"
#include "screen/region_picking.h"
#include "ui/sheets/floating_panel.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

class MenuBarActions;
class MenuBarAnimator;
class StatusItem;

// The tray item with its runner glyph and the panel it opens. The item is
// shown while "menuBarEnabled" is on and a tray host runs; the panel is a new
// window at each opening and closes on any click outside it.
class MenuBarController : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Makes the tray item; empty: loadStatusItem().
        std::function<std::unique_ptr<StatusItem>()> makeItem;
        // Whether a tray host runs when the controller is made.
        bool hostPresent = true;
        // The desktop's text colour, which the glyph is drawn in.
        std::function<QColor()> foreground;
        // The pointer, in desktop coordinates; empty: QCursor::pos().
        std::function<QPoint()> pointer;
        // Whether the camera tab is on screen; empty: it is not.
        std::function<bool()> cameraOnScreen;
        // Lets the user draw a region to record; empty: none can be drawn.
        std::function<void(RegionPicking::Completion)> pickRegion;
        // Brings the main window forward, making one when it was closed.
        std::function<void()> activate;
        // Refreshes the gallery and publishes the widget snapshot.
        std::function<void()> publish;
        std::function<void()> quit;
        // Reveals a file in the file manager; empty: the desktop's.
        std::function<QFuture<FileManagerReveal::Shown>(const QString& file)> reveal;
        // Calls `onClick` for left and right presses anywhere on the
        // desktop until the returned object is destroyed; empty or a null
        // result: only this application's windows are watched.
        std::function<std::unique_ptr<QObject>(std::function<void()> onClick)> watchOutsideClicks;
        // Who places the panel's window, as the application read it from the session.
        WindowSession session;
    };

    // A tray activation this soon after a click outside the panel closed it
    // was that click: the panel stays closed.
    static constexpr int kReopenGuardMilliseconds = 300;

    MenuBarController(const MenuBarModels& models, Hooks hooks, QObject* parent = nullptr);
    ~MenuBarController() override;

    // The tray item; empty while none is shown.
    StatusItem* item() const { return item_.get(); }

    // Shows the item when the setting asks for it and a tray host runs.
    void install();
    // Brings the item's tooltip and glyph up to date.
    void refreshIcon();
    // Stops the animation, removes the item and closes the panel.
    void remove();
    // Opens the panel when closed, closes it when open.
    void togglePanel();
    // Closes the panel if open and stops watching for clicks outside it.
    void closePanel();

    // The tray host came or went: the item follows.
    void setHostPresent(bool present);
    bool hostPresent() const { return hostPresent_; }
    // The desktop turned dark or light: the glyph is drawn again.
    void foregroundChanged();

    FloatingPanel* panel() const { return panel_; }
    MenuBarPanel* panelView() const { return panelView_; }
    MenuBarAnimator& animator();
    MenuBarActions& actions() { return *actions_; }

Q_SIGNALS:
    // The item was made or removed; the taskbar visibility depends on it.
    void itemChanged(bool present);
    // A tray host came or went.
    void hostPresentChanged(bool present);
    void panelChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void itemActivated();
    void closeFromOutside();
    QPoint panelOrigin(QSize size) const;

    MenuBarModels models_;
    Hooks hooks_;
    std::unique_ptr<StatusItem> item_;
    QPointer<FloatingPanel> panel_;
    QPointer<MenuBarPanel> panelView_;
    std::unique_ptr<QObject> globalClicks_;
    bool watchingLocalClicks_ = false;
    QElapsedTimer closedByOutsideClick_;
    bool hostPresent_ = true;
    std::unique_ptr<MenuBarActions> actions_;
    MenuBarAnimator* animator_ = nullptr;
};
