#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class AppCommands;
class CaptureCoordinator;
class CaptureCore;
class Gallery;
class MenuActions;
class OrluneState;
class QAction;
class QMenu;
class QMenuBar;
class UpdateCheck;

// The main menu: an application menu ("Check for Updates…", "Settings…",
// quitting), "Capture", "View", "Photos" and "Help". Items act on the shared
// camera state and the coordinator; items about the window post app-wide
// commands. No item is ever disabled or checked.
class OrluneCommands : public QObject {
    Q_OBJECT

public:
    // How the menu reaches the desktop: opening a folder or page, and showing
    // a file selected in the file manager.
    struct Hooks {
        std::function<void(const QUrl&)> open;
        std::function<void(const QString& file)> reveal;
        // Quit: ends the application once what it records is saved; empty:
        // QApplication::quit().
        std::function<void()> quit = {};
    };
    static Hooks systemHooks();

    OrluneCommands(OrluneState& state, CaptureCoordinator& coordinator, CaptureCore& capture, Gallery& gallery,
                   UpdateCheck& updates, AppCommands& commands, MenuActions& actions,
                   Hooks hooks = systemHooks(), QObject* parent = nullptr);

    // Fills the menu bar; the actions live as long as the bar.
    void populate(QMenuBar* bar);

    // "Time Lapse" for "TIME LAPSE", "Slo-mo" for "SLO-MO": the first letter of
    // every word (words end at white space) upper case, the rest lower case.
    static QString capitalisedWords(const QString& text);
    // "Off" for 0, else "<n> seconds".
    static QString timerTitle(qint64 seconds);

private:
    QAction* add(QMenu* menu, const QString& title, const QKeySequence& shortcut, std::function<void()> action);
    // An item that switches one of the camera state's flags and carries a
    // check mark while it is on, however it was switched.
    QAction* addSwitch(QMenu* menu, const QString& title, const QKeySequence& shortcut,
                       bool (OrluneState::*read)() const, void (OrluneState::*write)(bool),
                       void (OrluneState::*changed)(bool));
    void fillApplicationMenu(QMenu* menu);
    void fillCaptureMenu(QMenu* menu);
    void fillViewMenu(QMenu* menu);
    void fillPhotosMenu(QMenu* menu);
    void fillHelpMenu(QMenu* menu);
    void showCapturesFolder();

    OrluneState& state_;
    CaptureCoordinator& coordinator_;
    CaptureCore& capture_;
    Gallery& gallery_;
    UpdateCheck& updates_;
    AppCommands& commands_;
    MenuActions& actions_;
    Hooks hooks_;
};
