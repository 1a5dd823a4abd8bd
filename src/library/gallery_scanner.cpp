#include "library/gallery_scanner.h"

#include "library/capture_admission.h"
#include "platform/directory_handle.h"
#include "platform/safe_file_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcScanner, "com.renholt.tamsel.gallery")

namespace GalleryScanner {
namespace {

struct Entry {
    qint64 modifiedMs;  // sort key; lowest for unreadable times
    GalleryItem item;
};

void listFolder(const QString& folder, std::vector<Entry>& out) {
    const DirectoryHandle directory = openDirectory(folder);
    if (!directory) return;
    const int folderFd = ::dirfd(directory.get());
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    while (const dirent* entry = ::readdir(directory.get())) {
        if (entry->d_name[0] == '.') continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        // Every later step (open, rename, trash, delete) finds the file by
        // this text: a name that would not give back its own bytes could
        // reach a different file, so it is not listed.
        const std::optional<QString> decoded = SafeFileName::decode(QByteArray(entry->d_name));
        if (!decoded) {
            qCWarning(lcScanner) << "Skipped a file whose name is not valid text in" << folder << ":"
                                 << QByteArray(entry->d_name);
            continue;
        }
        const QString& name = *decoded;
        const CaptureAdmission::Kind kind = CaptureAdmission::classify(name);
        if (kind == CaptureAdmission::Kind::notACapture) continue;
        struct stat status {};
        const bool readable = ::fstatat(folderFd, entry->d_name, &status, 0) == 0;
        if (readable && !S_ISREG(status.st_mode)) continue;
        Entry listed;
        listed.modifiedMs = std::numeric_limits<qint64>::min();
        listed.item.url = base + name;
        listed.item.isVideo = kind == CaptureAdmission::Kind::movie;
        if (readable) {
            listed.modifiedMs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
            listed.item.created = QDateTime::fromMSecsSinceEpoch(listed.modifiedMs, Qt::UTC);
            listed.item.bytes = status.st_size;
        }
        out.push_back(std::move(listed));
    }
}

}  // namespace

QStringList distinctFolders(const QStringList& folders) {
    QStringList result;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        const QString resolved = canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
        if (seen.contains(resolved)) continue;
        seen.insert(resolved);
        result.append(folder);
    }
    return result;
}

QList<GalleryItem> scan(const QStringList& folders) {
    std::vector<Entry> entries;
    for (const QString& folder : folders) listFolder(folder, entries);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.modifiedMs > b.modifiedMs; });
    QList<GalleryItem> items;
    items.reserve(qsizetype(entries.size()));
    for (Entry& entry : entries) items.append(std::move(entry.item));
    return items;
}

}  // namespace GalleryScanner
