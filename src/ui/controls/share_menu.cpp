/*
 * Builds a menu of sharing actions for a list of files and carries them out through the clipboard,
 * the desktop's opener and xdg-email. popUp() finds a parent window and hands over to build(),
 * whose entries call the same functions that are open to other callers.
 */
#include "ui/controls/share_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString emailProgram() { return QStandardPaths::findExecutable(QStringLiteral("xdg-email")); }

}  // namespace

namespace ShareMenu {

void copy(const QStringList& files) {
    QList<QUrl> urls;
    // The word "copy" comes first, then one encoded URL per line with no line break at the end, so
    // two files make three lines.
    QByteArray gnome("copy");
    for (const QString& file : files) {
        urls.append(QUrl::fromLocalFile(file));
        gnome += '\n' + QUrl::fromLocalFile(file).toEncoded();
    }
    auto* data = new QMimeData;
    data->setUrls(urls);  // text/uri-list
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    // The clipboard takes ownership of data.
    QGuiApplication::clipboard()->setMimeData(data);
}

void open(const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); }

bool canSendByEmail() { return !emailProgram().isEmpty(); }

bool sendByEmail(const QStringList& files) {
    const QString program = emailProgram();
    if (program.isEmpty() || files.isEmpty()) return false;
    QStringList arguments;
    // Each path is an argument of its own, so spaces in it need no quoting.
    for (const QString& file : files) arguments << QStringLiteral("--attach") << file;
    // True means only that the program started, not that a mail was sent.
    return QProcess::startDetached(program, arguments);
}

QMenu* build(const QStringList& files, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("shareMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The entries hold copies of the list, since the menu outlives this call.
    menu->addAction(QApplication::translate("ShareMenu", "Copy"), menu, [files] { copy(files); });
    if (files.size() == 1)
        menu->addAction(QApplication::translate("ShareMenu", "Open"), menu, [file = files.first()] { open(file); });
    if (canSendByEmail())
        menu->addAction(QApplication::translate("ShareMenu", "Send by Email…"), menu, [files] { sendByEmail(files); });
    return menu;
}

QMenu* popUp(const QStringList& files) {
    QWidget* window = QApplication::activeWindow();
    if (!window || files.isEmpty()) return nullptr;
    QMenu* menu = build(files, window);
    // Returns at once, unlike exec(), so the caller gets a menu that is still open.
    menu->popup(QCursor::pos());
    return menu;
}

}  // namespace ShareMenu
