/*
 * Decides whether the folder named on the command line may go to the Trash, and passes it to the
 * caller's function only after every check has passed. False covers an absent option, a refused
 * folder and a failed move alike.
 */
#include "updates/finish_move.h"

#include "platform/files/tree_copy.h"
#include "updates/install_manifest.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFinishMove, "com.renholt.tamsel.updates")

namespace FinishMove {

bool handle(const QStringList& arguments, bool fromLaterLaunch, const QString& ownRoot,
            const std::function<bool(const QString& path)>& moveToTrash) {
    const qsizetype option = arguments.indexOf(QString::fromLatin1(kOption));
    // An option standing last has no folder after it and counts as absent.
    if (option < 0 || option + 1 >= arguments.size()) return false;
    if (fromLaterLaunch) {
        qCWarning(lcFinishMove) << "ignored" << kOption << "handed over by a later launch";
        return false;
    }
    const QString source = arguments.at(option + 1);
    const QString ownCanonical = QFileInfo(ownRoot).canonicalFilePath();
    // Canonical paths are compared, so another spelling of the running install is still
    // recognised. The emptiness test keeps two unresolvable paths from matching as equal.
    const bool isOwnRoot = !ownCanonical.isEmpty() && QFileInfo(source).canonicalFilePath() == ownCanonical;
    if (!QDir::isAbsolutePath(source) || TreeCopy::isLink(source) || isOwnRoot ||
        !QFileInfo(QDir(source).filePath(QLatin1String(InstallManifest::kFileName))).isFile()) {
        qCWarning(lcFinishMove).noquote() << "not moving" << source << "to the Trash: it is no other install";
        return false;
    }
    const bool moved = moveToTrash(source);
    if (!moved) qCWarning(lcFinishMove).noquote() << "could not move" << source << "to the Trash";
    return moved;
}

}  // namespace FinishMove
