/*
 * Deletes old temporary files from the given folders. sweep() hands FolderHandle a test that
 * combines age with isLeftoverName(), then turns the names it reports back into paths for the log
 * and the result. A folder that cannot be opened is passed over and the rest are still swept.
 */
#include "library/leftover_sweep.h"

#include "platform/files/folder_handle.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcSweep, "com.renholt.tamsel.gallery")

namespace LeftoverSweep {

namespace {

// One pattern per writer's temporary name (see the header).
const QString kLeftoverPatterns[] = {
    QStringLiteral(R"(screenshot-[A-Za-z0-9]{6}\.png)"),
    QStringLiteral(R"(export-[A-Za-z0-9]{6}\.[A-Za-z0-9]{1,5}\.part)"),
    QStringLiteral(R"(Orlune-[A-Za-z0-9]{6}\.[A-Za-z0-9]{1,5}\.part)"),
    QStringLiteral(R"(orlune-cleanup-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.mov)"),
    QStringLiteral(R"(moving-[A-Za-z0-9]{6})"),
};

// The group makes the leading dot and both anchors apply to every alternative. Without it, a
// middle pattern would match anywhere, and "my-export-Ab12Cd.jpg.part" would count as a leftover.
QRegularExpression leftoverPattern() {
    QStringList alternatives;
    for (const QString& pattern : kLeftoverPatterns) alternatives << pattern;
    return QRegularExpression(QStringLiteral("^\\.(") + alternatives.join(u'|') + QStringLiteral(")$"));
}

}  // namespace

bool isLeftoverName(const QString& fileName) {
    // Compiled on the first call and then shared; initialising a static local is thread-safe, and
    // matching does not change the pattern.
    static const QRegularExpression pattern = leftoverPattern();
    return pattern.match(fileName).hasMatch();
}

QStringList sweep(const QStringList& folders, const QDateTime& now) {
    QStringList removed;
    // With now at 12:00:00 the limit is 11:59:00, and a file written at exactly that moment stays
    // because the comparison is strict.
    const QDateTime before = now.addSecs(-kMinimumAge.count());
    const auto isOldLeftover = [&before](const QByteArray& name, const FolderHandle::EntryStatus& status) {
        // The cheap time comparison comes first, so recent files never reach the pattern match.
        return status.modified < before && isLeftoverName(QFile::decodeName(name));
    };
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        // Opened without following a link, and every removal relative to it:
        // a folder swapped for a link meanwhile leads nowhere else. A folder
        // named twice is swept twice, which finds nothing the second time.
        const auto opened = FolderHandle::open(folder);
        if (!opened) {
            // A folder that does not exist holds no leftovers, so only other failures are logged.
            if (opened.error().kind() != FileError::Kind::notFound)
                qCWarning(lcSweep).noquote() << "Leftovers of interrupted saves in" << folder
                                             << "left alone:" << opened.error().errorDescription();
            continue;
        }
        const FolderHandle::Removal removal = opened->removeOwnFiles(isOldLeftover);
        for (const QByteArray& name : removal.removed) {
            const QString path = QDir(folder).filePath(QFile::decodeName(name));
            removed << path;
            qCInfo(lcSweep).noquote() << "Removed the leftover of an interrupted save:" << path;
        }
        // These files are only logged: the returned list holds just the paths that are gone.
        for (const QByteArray& name : removal.failed)
            qCWarning(lcSweep).noquote() << "The leftover of an interrupted save could not be removed:"
                                         << QDir(folder).filePath(QFile::decodeName(name));
    }
    return removed;
}

}  // namespace LeftoverSweep
