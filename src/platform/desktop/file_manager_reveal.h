#pragma once

#include <QFuture>
#include <QString>

#include <expected>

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
// both asynchronously. Each answers once, on the main thread, with the
// outcome; an opener that exits with an error (xdg-open's "no method
// available") or cannot be started is a failure. xdg-open may take seconds
// to find that nothing opens folders: a caller that tells the user waits for
// the answer, not for a guess.
namespace FileManagerReveal {

using Shown = std::expected<void, FileManagerError>;

// The file selected in its folder; the folder alone where no file manager
// answers on the bus.
[[nodiscard]] QFuture<Shown> reveal(const QString& file);
// The folder itself.
[[nodiscard]] QFuture<Shown> showFolder(const QString& folder);

}  // namespace FileManagerReveal
