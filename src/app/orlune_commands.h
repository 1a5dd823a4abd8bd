#pragma once

#include "platform/desktop/file_manager_reveal.h"

#include <QObject>
#include <QPointer>
#include <QString>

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
class QMessageBox;
class UpdateCheck;

// The main menu: an application menu ("Check for Updates…", "Settings…",
// quitting), "Capture", "View", "Photos" and "Help". Items act on the shared
// camera state and the coordinator; items about the window post app-wide
// commands. No item is ever disabled or checked.
class OrluneCommands : public QObject {
    Q_OBJECT

public:
    // How the menu reaches the desktop: showing a folder, and a file selected
    // in its folder, in the file manager, each answering once with the
    // outcome. A failure is told in a message over the window, with the
    // folder's path.
    struct Hooks {
        std::function<QFuture<FileManagerReveal::Shown>(const QString& folder)> showFolder;
        std::function<QFuture<FileManagerReveal::Shown>(const QString& file)> reveal;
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
    // Tells a failure to show a folder once the hooks answer.
    void tellIfNotShown(const QFuture<FileManagerReveal::Shown>& shown);

    QPointer<QWidget> window_;  // the menu bar's window, over which failures are told
    QPointer<QMessageBox> notShown_;
    OrluneState& state_;
    CaptureCoordinator& coordinator_;
    CaptureCore& capture_;
    Gallery& gallery_;
    UpdateCheck& updates_;
    AppCommands& commands_;
    MenuActions& actions_;
    Hooks hooks_;
};
