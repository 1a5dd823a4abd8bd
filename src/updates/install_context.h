#pragma once

#include "platform/files/file_error.h"
#include "updates/install_prompter.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>

class ProcessRunner;

// Everything the install offer touches outside itself, so that a test can
// put its own folders, prompter and lock in place.
struct InstallContext {
    // The running install's top folder (the one holding orlune-install.json).
    QString root;
    // The applications folders; installs go into the first.
    QStringList applicationFolders;
    // Where removable drives are mounted.
    QStringList removablePrefixes;
    // The folder of the user's desktop entries.
    QString desktopEntries;
    // The lock this process holds until it ends, which the relaunch waits on.
    QString lockPath;
    std::function<std::expected<void, FileError>(const QString& lockPath)> holdLock;
    // orlune-swap; empty for the installed copy's libexec/orlune-swap.
    QString swapProgram;
    // The relaunch's log.
    QString logPath;
    std::function<bool(const QString& path)> moveToTrash;
    std::shared_ptr<InstallPrompter> prompter;
    std::shared_ptr<ProcessRunner> processes;
    // Ends the application as Quit does.
    std::function<void()> quit;

    // This process's: its own install, ~/.local/opt and /opt, /media/ and
    // /run/media/, the XDG Trash, message boxes and the system's processes.
    static InstallContext forThisProcess(std::function<void()> quit);
};
