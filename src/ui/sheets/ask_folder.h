#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class QWidget;

// What a folder question shows: its title, the folder it starts in, the
// word on its accept button, its object name, and whether it is the
// desktop's own dialog.
struct FolderQuestion {
    QString title;
    QString startFolder;
    QString acceptText;
    QString name;
    bool native = true;
};

// Asks for a folder in a window-modal dialog over `parent`: answers once with
// the folder chosen, or nothing when the dialog closed without one.
QFuture<std::optional<QString>> askFolder(const FolderQuestion& question, QWidget* parent);
