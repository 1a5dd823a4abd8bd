/*
 * Builds the context for the real application from the process's location, its environment and the
 * XDG folders. The work sits in callbacks and shared objects, so nothing is locked, trashed or
 * prompted until the install code uses them. swapProgram is left empty, which selects the
 * installed copy's own helper.
 */
#include "updates/install_context.h"

#include "platform/files/exclusive_lock.h"
#include "platform/files/private_folder.h"
#include "platform/system/process_runner.h"
#include "platform/files/xdg_paths.h"
#include "updates/sheets/message_box_prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

InstallContext InstallContext::forThisProcess(std::function<void()> quit) {
    InstallContext context;
    // The program sits one level below the top: "/opt/x/bin" gives "/opt/x".
    context.root = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    context.applicationFolders = {QDir::homePath() + QStringLiteral("/.local/opt"), QStringLiteral("/opt")};
    context.removablePrefixes = {QStringLiteral("/media/"), QStringLiteral("/run/media/")};
    const QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    // An unset or relative XDG_DATA_HOME is passed over for ~/.local/share.
    context.desktopEntries = (QDir::isAbsolutePath(dataHome) ? dataHome : QDir::homePath() + QStringLiteral("/.local/share")) +
                             QStringLiteral("/applications");
    // Without a runtime folder lockPath stays empty, and holdLock answers that with an error.
    if (!XdgPaths::appRuntime().isEmpty()) context.lockPath = XdgPaths::appRuntime() + QStringLiteral("/install.lock");
    context.holdLock = [](const QString& path) -> std::expected<void, FileError> {
        if (path.isEmpty()) return std::unexpected(FileError::failed(QStringLiteral("The session has no private runtime folder.")));
        // The folder must exist before the lock file can be made in it.
        if (auto folder = PrivateFolder::make(QFileInfo(path).path()); !folder) return std::unexpected(folder.error());
        auto lock = ExclusiveLock::tryAcquire(path);
        if (!lock) return std::unexpected(lock.error());
        // The local lock object ends with this call, so the hold is handed over to last as long as
        // the process.
        std::move(*lock).holdUntilExit();
        return {};
    };
    context.logPath = XdgPaths::appState() + QStringLiteral("/Orlune-install.log");
    context.moveToTrash = [](const QString& path) { return QFile::moveToTrash(path); };
    context.prompter = std::make_shared<MessageBoxPrompter>();
    context.processes = std::make_shared<SystemProcessRunner>();
    context.quit = std::move(quit);
    return context;
}
