#pragma once

#include <QStringList>

class QMenu;
class QWidget;

// The sharing picker of capture files. Linux desktops share no common share
// sheet, so it offers what every desktop can do with files: copy them (for
// pasting into a file manager or a chat), open one in its application, and
// attach them to a new e-mail when xdg-email is installed.
namespace ShareMenu {

// Pops the menu up at the pointer over the active window and returns it; with
// no active window, or no files, it shows nothing and returns null. The menu
// deletes itself when closed.
QMenu* popUp(const QStringList& files);

// The menu's entries, without showing it (the menu deletes itself when closed).
QMenu* build(const QStringList& files, QWidget* parent);

// What the entries do.
void copy(const QStringList& files);
void open(const QString& file);
// Starts `xdg-email --attach <file>…` (an argument list, never a shell);
// false when xdg-email is not on PATH or does not start.
bool sendByEmail(const QStringList& files);
bool canSendByEmail();

}  // namespace ShareMenu
