/*
 * Moves a copy running from elsewhere into the user's applications folder and hands over to it.
 * offer() is the way in: shouldOffer() gates it, the prompter asks, and install() clears the
 * destination, copies the tree beside it, renames the copy into place and writes the desktop
 * entry. relaunch() then takes the lock and starts the swap program before offer() calls quit,
 * since that program is told this process's id. A refusal or a failure sets declined_, which
 * silences the offer for the life of the object.
 */
#include "updates/install_to_applications.h"

#include "platform/files/file_ops.h"
#include "platform/system/process_runner.h"
#include "platform/system/resource_locator.h"
#include "platform/files/tree_copy.h"
#include "updates/desktop_entry.h"
#include "updates/install_manifest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>

Q_LOGGING_CATEGORY(lcInstallLocation, "com.renholt.tamsel.updates")

namespace {

const QString kResources = QStringLiteral("share/tamsel/resources");

// Cleaning first drops a trailing slash: "/media/stick/Orlune/" gives "/media/stick", where
// QFileInfo alone would answer with the folder itself.
QString parentOf(const QString& path) { return QFileInfo(QDir::cleanPath(path)).path(); }

}  // namespace

InstallToApplications::InstallToApplications(InstallContext context) : context_(std::move(context)) {}

bool InstallToApplications::shouldOffer() const {
    if (declined_ || context_.applicationFolders.isEmpty()) return false;
    const QString parent = parentOf(context_.root);
    // The direct parent is what counts: with the folder /home/u/.local/opt, an install at
    // /home/u/.local/opt/Orlune is in place, while one at /home/u/.local/opt/old/Orlune is still
    // offered the move.
    for (const QString& folder : context_.applicationFolders)
        if (QDir::cleanPath(folder) == parent) return false;
    // A build tree or a system package has no manifest: it is not ours to move.
    return InstallManifest::read(context_.root).has_value();
}

// A root of /media/stick/Orlune and a first folder of /home/u/.local/opt give
// /home/u/.local/opt/Orlune. value(0) yields an empty string for an empty list, a case
// shouldOffer() turns away beforehand.
QString InstallToApplications::destination() const {
    return QDir(context_.applicationFolders.value(0)).filePath(QFileInfo(QDir::cleanPath(context_.root)).fileName());
}

bool InstallToApplications::isRemovable() const {
    // The added slash lets a prefix that ends in one match the root itself: "/media/stick/"
    // matches a root of "/media/stick".
    const QString root = QDir::cleanPath(context_.root) + u'/';
    for (const QString& prefix : context_.removablePrefixes)
        if (root.startsWith(prefix)) return true;
    return false;
}

bool InstallToApplications::offer() {
    if (!shouldOffer()) return false;
    const QString text = QString::fromUtf8(isRemovable() ? kRemovableText : kWorksBestText);
    if (!context_.prompter->askToInstall(QString::fromUtf8(kMessage), text)) {
        declined_ = true;
        return false;
    }
    if (const auto installed = install(); !installed) {
        qCWarning(lcInstallLocation).noquote() << "could not install:" << installed.error().errorDescription();
        context_.prompter->reportFailure(QString::fromUtf8(kFailedMessage),
                                         installed.error().errorDescription() + QString::fromUtf8(kFailedAdvice));
        // A failed install counts as declined too, so the user is not asked again about a move
        // that has just failed.
        declined_ = true;
        return false;
    }
    if (context_.quit) context_.quit();
    return true;
}

// Leaves the name free for the rename in install(). remove() runs whatever moveToTrash did, so a
// copy the Trash would not take is still cleared away.
std::expected<void, FileError> InstallToApplications::replaceAt(const QString& destination) const {
    if (!TreeCopy::exists(destination)) return {};
    // A link is removed itself; an older copy goes to the Trash where it can.
    if (!TreeCopy::isLink(destination) && context_.moveToTrash) context_.moveToTrash(destination);
    return TreeCopy::remove(destination);
}

std::expected<void, FileError> InstallToApplications::install() {
    // The slash added to the target in the check below keeps whole names apart: a source in
    // Orlune2 is not taken to lie inside Orlune.
    const QString source = QDir::cleanPath(context_.root);
    const QString target = destination();
    const QString folder = parentOf(target);
    // Replacing the destination would take the running install with it.
    if (source.startsWith(target + u'/'))
        return std::unexpected(FileError::failed(QStringLiteral("Orlune is running from inside %1.").arg(target)));
    QDir().mkpath(folder);
    if (auto replaced = replaceAt(target); !replaced) return replaced;

    // Copied under a hidden name beside it, so that the folder appears whole or not at all.
    const QString copying = QDir(folder).filePath(QStringLiteral(".%1.installing-%2")
                                                      .arg(QFileInfo(target).fileName(),
                                                           QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (auto copied = TreeCopy::copy(source, copying); !copied) {
        // A copy that broke off may have left part of the tree under the hidden name.
        TreeCopy::remove(copying);
        return copied;
    }
    if (auto moved = FileOps::renameNoReplace(copying, target); !moved) {
        TreeCopy::remove(copying);
        return moved;
    }
    // Read from the new copy, because the program's path is relative to its install and it is the
    // new program that must be started.
    const auto manifest = InstallManifest::read(target);
    if (!manifest) return std::unexpected(FileError::failed(manifest.error().errorDescription()));
    const QString executable = QDir(target).filePath(manifest->executable);
    writeDesktopEntry(target, executable);
    // The old copy goes once the new one runs; one on a removable drive stays
    // for the user to eject.
    return relaunch(executable, !isRemovable());
}

void InstallToApplications::writeDesktopEntry(const QString& installed, const QString& executable) const {
    // The new copy's own template comes first; the running program's resources are the fallback. A
    // failure here is logged and goes no further, so the install carries on without a launcher
    // entry.
    QString templatePath = QDir(installed).filePath(kResources + QStringLiteral("/orlune.desktop"));
    if (!QFileInfo::exists(templatePath)) templatePath = resourcePath(QStringLiteral("orlune.desktop"));
    const auto templateText = FileOps::readWhole(templatePath);
    if (!templateText) {
        qCWarning(lcInstallLocation).noquote() << "no desktop entry template:" << templateText.error().errorDescription();
        return;
    }
    const QString icon = QDir(installed).filePath(kResources + QStringLiteral("/icons/app.svg"));
    const auto written =
        DesktopEntry::write(context_.desktopEntries, DesktopEntry::forInstall(*templateText, executable, icon));
    if (!written) qCWarning(lcInstallLocation).noquote() << "no desktop entry:" << written.error().errorDescription();
}

std::expected<void, FileError> InstallToApplications::relaunch(const QString& executable, bool finishMove) {
    // The lock is taken before the helper starts, and a failure to take it stops the relaunch.
    // With no holdLock set, the step counts as done.
    if (const auto locked = context_.holdLock ? context_.holdLock(context_.lockPath) : std::expected<void, FileError>{};
        !locked)
        return std::unexpected(locked.error());
    const QString swap = context_.swapProgram.isEmpty()
                             ? QDir(destination()).filePath(QStringLiteral("libexec/orlune-swap"))
                             : context_.swapProgram;
    QStringList arguments{QStringLiteral("--mode"), QStringLiteral("relaunch"),
                          QStringLiteral("--lock"), context_.lockPath,
                          QStringLiteral("--pid"), QString::number(QCoreApplication::applicationPid()),
                          QStringLiteral("--executable"), executable,
                          QStringLiteral("--log"), context_.logPath};
    // Names the old folder to be cleared away; without this argument the helper is told nothing of
    // it.
    if (finishMove) arguments << QStringLiteral("--finish-move") << QDir::cleanPath(context_.root);
    if (const auto launched = context_.processes->launch(swap, arguments); !launched)
        return std::unexpected(FileError::failed(swap + QStringLiteral(": ") + errorDescription(launched.error())));
    return {};
}
