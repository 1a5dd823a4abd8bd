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
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcScanner, "com.renholt.tamsel.gallery")

namespace GalleryScanner {
namespace {

// The sort key of one listed capture: its time, then its place in the
// listing (folder order, then the order each folder was read in), so that
// an unstable sort of these small records gives the stable order.
struct Key {
    qint64 modifiedMs;  // lowest for unreadable times
    quint32 listed;
};

// What one scan gathers: the items in listing order and their keys.
struct Listing {
    std::vector<GalleryItem> items;
    std::vector<Key> keys;
};

bool isPlainAscii(const char* name, std::size_t length) {
    return std::all_of(name, name + length, [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

void listFolder(const QString& folder, Listing& out) {
    const DirectoryHandle directory = openDirectory(folder);
    if (!directory) return;
    const int folderFd = ::dirfd(directory.get());
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QString name;  // reused for every entry: most names fit the text of the one before
    while (const dirent* entry = ::readdir(directory.get())) {
        if (entry->d_name[0] == '.') continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        const std::size_t length = std::strlen(entry->d_name);
        if (isPlainAscii(entry->d_name, length)) {
            // Plain ASCII reads as itself and writes back as the same bytes.
            name = QLatin1StringView(entry->d_name, qsizetype(length));
        } else {
            // Every later step (open, rename, trash, delete) finds the file
            // by this text: a name that would not give back its own bytes
            // could reach a different file, so it is not listed.
            const QByteArray raw(entry->d_name, qsizetype(length));
            std::optional<QString> decoded = SafeFileName::decode(raw);
            if (!decoded) {
                qCWarning(lcScanner) << "Skipped a file whose name is not valid text in" << folder << ":" << raw;
                continue;
            }
            name = std::move(*decoded);
        }
        const CaptureAdmission::Kind kind = CaptureAdmission::classify(name);
        if (kind == CaptureAdmission::Kind::notACapture) continue;
        struct stat status {};
        const bool readable = ::fstatat(folderFd, entry->d_name, &status, 0) == 0;
        if (readable && !S_ISREG(status.st_mode)) continue;
        GalleryItem item;
        item.url = base + name;
        item.isVideo = kind == CaptureAdmission::Kind::movie;
        Key key{std::numeric_limits<qint64>::min(), quint32(out.items.size())};
        if (readable) {
            key.modifiedMs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
            item.created = QDateTime::fromMSecsSinceEpoch(key.modifiedMs, Qt::UTC);
            item.bytes = status.st_size;
        }
        out.items.push_back(std::move(item));
        out.keys.push_back(key);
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
    // Refreshes of one gallery list about as many files each time: start
    // with room for the last scan's count on this thread.
    thread_local std::size_t lastCount = 0;
    Listing listing;
    listing.items.reserve(lastCount);
    listing.keys.reserve(lastCount);
    for (const QString& folder : folders) listFolder(folder, listing);
    lastCount = listing.items.size();
    // Sorting small keys and moving each item once beats sorting the items:
    // an item is a path, a time and a size, and a stable sort moves it
    // about log n times and needs a buffer as large as the list.
    std::sort(listing.keys.begin(), listing.keys.end(), [](const Key& a, const Key& b) {
        return a.modifiedMs != b.modifiedMs ? a.modifiedMs > b.modifiedMs : a.listed < b.listed;
    });
    QList<GalleryItem> items;
    items.reserve(qsizetype(listing.keys.size()));
    for (const Key& key : listing.keys) items.append(std::move(listing.items[key.listed]));
    return items;
}

}  // namespace GalleryScanner
