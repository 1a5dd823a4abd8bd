#include "library/leftover_sweep.h"

#include "library/folder_walk.h"

#include <QFile>
#include <QFileInfo>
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

QRegularExpression leftoverPattern() {
    QStringList alternatives;
    for (const QString& pattern : kLeftoverPatterns) alternatives << pattern;
    return QRegularExpression(QStringLiteral("^\\.(") + alternatives.join(u'|') + QStringLiteral(")$"));
}

}  // namespace

bool isLeftoverName(const QString& fileName) {
    static const QRegularExpression pattern = leftoverPattern();
    return pattern.match(fileName).hasMatch();
}

QStringList sweep(const QStringList& folders, const QDateTime& now) {
    QStringList removed;
    const QDateTime before = now.addSecs(-kMinimumAge.count());
    for (const QFileInfo& info : FolderWalk::filesOfDistinctFolders(folders)) {
        if (!isLeftoverName(info.fileName()) || info.isSymLink() || !info.isFile()) continue;
        if (info.lastModified().toUTC() >= before) continue;
        if (QFile::remove(info.filePath())) {
            removed << info.filePath();
            qCInfo(lcSweep).noquote() << "Removed the leftover of an interrupted save:" << info.filePath();
        } else {
            qCWarning(lcSweep).noquote() << "The leftover of an interrupted save could not be removed:"
                                         << info.filePath();
        }
    }
    return removed;
}

}  // namespace LeftoverSweep
