#pragma once

#include <QString>

#include <expected>
#include <functional>

// Why the desktop showed no folder: neither a file manager on the session bus
// nor the desktop's opener (xdg-open) took it.
struct FileManagerError {
    QString folder;  // the folder that was to be shown
    QString detail;  // the opener's own words, or why it could not be started

    // The sentence for the user, naming the folder so that it can be found by hand.
    QString errorDescription() const;
};

// Shows folders and files in the desktop's file manager: first through
// org.freedesktop.FileManager1 on the session bus, else through xdg-open,
// both asynchronously. `done`, where given, is called once on the main thread
// with the outcome; an opener that exits with an error (xdg-open's "no method
// available") or cannot be started is a failure.
namespace FileManagerReveal {

using Done = std::function<void(const std::expected<void, FileManagerError>&)>;

// The file selected in its folder; the folder alone where no file manager
// answers on the bus.
void reveal(const QString& file, Done done = {});
// The folder itself.
void showFolder(const QString& folder, Done done = {});

}  // namespace FileManagerReveal
