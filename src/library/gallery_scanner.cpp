#include "library/gallery_scanner.h"

#include "library/capture_admission.h"
#include "platform/files/directory_handle.h"
#include "platform/files/safe_file_name.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcScanner, "com.renholt.tamsel.gallery")

namespace GalleryScanner {
namespace {

// One admitted entry of a listing. Its name stays as bytes in the scan's name
// store: no text is made for it until the order is known, and none at all when
// the previous list already holds its path.
struct Entry {
    qint64 modifiedMs = std::numeric_limits<qint64>::min();  // lowest for unreadable times
    qint64 bytes = 0;
    quint32 nameOffset = 0;  // into Scratch::names, NUL-terminated for the status call
    quint32 nameLength = 0;
    quint32 folder = 0;   // index into the folder bases
    qint32 decoded = -1;  // index into Scratch::decoded for a name beyond ASCII
    bool isVideo = false;
    bool readable = false;
    bool regular = true;  // false once its status says it is not a plain file
    bool link = false;    // a symbolic link: never listed, whatever it points at
};

// The sort key of one listed capture: its time, then its place in the
// listing (folder order, then the order each folder was read in), so that
// an unstable sort of these small records gives the stable order.
struct Key {
    qint64 modifiedMs;
    quint32 listed;
};

// A scan's working memory, kept by the scanning thread between scans: the
// refresh of a large folder writes into pages it already has instead of
// faulting in fresh ones each time (a fault costs tens of microseconds on
// some virtual machines).
struct Scratch {
    std::vector<char> names;
    std::vector<Entry> entries;
    std::vector<Key> keys;
    QList<QString> decoded;

    void clear() {
        names.clear();
        entries.clear();
        keys.clear();
        decoded.clear();
    }
};

bool isPlainAscii(const char* name, std::size_t length) {
    return std::all_of(name, name + length, [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// Entries a status thread takes at a time: few enough that two threads
// finish together, enough that taking them costs nothing.
constexpr std::size_t kStatusChunk = 256;
// From this many entries a second thread reads half of the statuses: the
// reads are nearly all kernel time, and they are independent.
constexpr std::size_t kSecondThreadFrom = 1024;

void readStatus(int folderFd, const char* names, Entry& entry) {
    struct statx status {};
    // Synced as stat(2) is: a folder on a network share must not show stale
    // times or sizes. The entry itself, not what a link points at: a link
    // named like a capture could put any file of the system in the gallery.
    if (::statx(folderFd, names + entry.nameOffset, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_SIZE | STATX_MTIME, &status) != 0)
        return;  // listed with the distant past and no size
    if (!S_ISREG(status.stx_mode)) {
        entry.regular = false;
        entry.link = S_ISLNK(status.stx_mode);
        return;
    }
    entry.readable = true;
    entry.modifiedMs = qint64(status.stx_mtime.tv_sec) * 1000 + status.stx_mtime.tv_nsec / 1000000;
    entry.bytes = qint64(status.stx_size);
}

// Reads the time, size and type of the entries listed from one folder, by
// name relative to the open folder and asking only for those fields; a
// large folder is shared with a second thread, chunk by chunk.
void readStatuses(int folderFd, Scratch& scratch, std::size_t first) {
    const std::size_t end = scratch.entries.size();
    std::atomic<std::size_t> next = first;
    const auto work = [&] {
        for (std::size_t begin = next.fetch_add(kStatusChunk); begin < end; begin = next.fetch_add(kStatusChunk))
            for (std::size_t i = begin; i < std::min(begin + kStatusChunk, end); ++i)
                readStatus(folderFd, scratch.names.data(), scratch.entries[i]);
    };
    if (end - first < kSecondThreadFrom) {
        work();
        return;
    }
    std::optional<std::jthread> helper;
    try {
        helper.emplace([&] {
            // Linux keeps 15 bytes of a thread's name: cut it as Qt does.
            static constexpr std::string_view kName = "orlune.gallery.status";
            char name[16] = {};
            kName.copy(name, sizeof name - 1);
            ::pthread_setname_np(::pthread_self(), name);
            work();
        });
    } catch (const std::system_error&) {
        // Without a second thread this one reads them all.
    }
    work();
}

// Logs a link skipped in a capture folder, once for each path in the life of
// the process: the folders are scanned again on every change.
void logSkippedLink(const QString& path) {
    static std::mutex mutex;
    static QSet<QString> logged;
    {
        const std::scoped_lock guard(mutex);
        if (logged.contains(path)) return;
        logged.insert(path);
    }
    qCWarning(lcScanner).noquote() << "Skipped a symbolic link named like a capture:" << path;
}

void listFolder(const QString& folder, quint32 folderIndex, Scratch& scratch) {
    const DirectoryHandle directory = openDirectory(folder);
    if (!directory) return;
    const std::size_t first = scratch.entries.size();
    char16_t text[NAME_MAX + 1];
    while (const dirent* found = ::readdir(directory.get())) {
        if (found->d_name[0] == '.') continue;
        if (found->d_type != DT_REG && found->d_type != DT_LNK && found->d_type != DT_UNKNOWN) continue;
        const std::size_t length = std::strlen(found->d_name);
        Entry entry;
        entry.folder = folderIndex;
        CaptureAdmission::Kind kind = CaptureAdmission::Kind::notACapture;
        if (length <= NAME_MAX && isPlainAscii(found->d_name, length)) {
            // Plain ASCII reads as itself and writes back as the same bytes.
            std::copy(found->d_name, found->d_name + length, text);
            kind = CaptureAdmission::classify(QStringView(text, qsizetype(length)));
        } else {
            // Every later step (open, rename, trash, delete) finds the file
            // by this text: a name that would not give back its own bytes
            // could reach a different file, so it is not listed.
            const QByteArray raw(found->d_name, qsizetype(length));
            std::optional<QString> decoded = SafeFileName::decode(raw);
            if (!decoded) {
                qCWarning(lcScanner) << "Skipped a file whose name is not valid text in" << folder << ":" << raw;
                continue;
            }
            kind = CaptureAdmission::classify(*decoded);
            if (kind != CaptureAdmission::Kind::notACapture) {
                entry.decoded = qint32(scratch.decoded.size());
                scratch.decoded.append(std::move(*decoded));
            }
        }
        if (kind == CaptureAdmission::Kind::notACapture) continue;
        entry.isVideo = kind == CaptureAdmission::Kind::movie;
        entry.nameOffset = quint32(scratch.names.size());
        entry.nameLength = quint32(length);
        scratch.names.insert(scratch.names.end(), found->d_name, found->d_name + length + 1);
        scratch.entries.push_back(entry);
    }
    readStatuses(::dirfd(directory.get()), scratch, first);
    for (std::size_t i = first; i < scratch.entries.size(); ++i) {
        const Entry& entry = scratch.entries[i];
        if (!entry.link) continue;
        const QString name = entry.decoded >= 0
                                 ? scratch.decoded[entry.decoded]
                                 : QString::fromLatin1(scratch.names.data() + entry.nameOffset, entry.nameLength);
        logSkippedLink(QDir(folder).filePath(name));
    }
}

// Builds items from the sorted keys, and compares them with an earlier list.
class Results {
public:
    Results(const Scratch& scratch, const QStringList& bases) : scratch_(scratch), bases_(bases) {}

    // True when `url` is the path of `entry`, compared without making text.
    bool isPathOf(const QString& url, const Entry& entry) const {
        const QString& base = bases_[entry.folder];
        const QStringView path(url);
        if (entry.decoded >= 0) {
            const QString& name = scratch_.decoded[entry.decoded];
            return path.size() == base.size() + name.size() && path.sliced(base.size()) == name &&
                   path.startsWith(base);
        }
        if (path.size() != base.size() + qsizetype(entry.nameLength)) return false;
        const char* name = scratch_.names.data() + entry.nameOffset;
        const QChar* tail = path.data() + base.size();
        for (quint32 i = 0; i < entry.nameLength; ++i)
            if (tail[i].unicode() != static_cast<unsigned char>(name[i])) return false;
        return path.startsWith(base);
    }

    QString pathOf(const Entry& entry) const {
        const QString& base = bases_[entry.folder];
        if (entry.decoded >= 0) return base + scratch_.decoded[entry.decoded];
        QString url(base.size() + qsizetype(entry.nameLength), Qt::Uninitialized);
        QChar* out = std::copy(base.cbegin(), base.cend(), url.data());
        const char* name = scratch_.names.data() + entry.nameOffset;
        for (quint32 i = 0; i < entry.nameLength; ++i) out[i] = QLatin1Char(name[i]);
        return url;
    }

    static QDateTime createdOf(const Entry& entry) {
        return entry.readable ? QDateTime::fromMSecsSinceEpoch(entry.modifiedMs, Qt::UTC) : QDateTime();
    }

    bool sameAs(const GalleryItem& item, const Entry& entry) const {
        return item.isVideo == entry.isVideo && item.bytes == entry.bytes && item.created == createdOf(entry) &&
               isPathOf(item.url, entry);
    }

private:
    const Scratch& scratch_;
    const QStringList& bases_;
};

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

QList<GalleryItem> scan(const QStringList& folders, const QList<GalleryItem>& previous) {
    thread_local Scratch scratch;
    scratch.clear();
    QStringList bases;
    bases.reserve(folders.size());
    for (const QString& folder : folders) {
        bases.append(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
        listFolder(folder, quint32(bases.size() - 1), scratch);
    }
    for (std::size_t i = 0; i < scratch.entries.size(); ++i)
        if (scratch.entries[i].regular) scratch.keys.push_back({scratch.entries[i].modifiedMs, quint32(i)});
    // Sorting small keys and building each item once in its place beats
    // sorting the items: a stable sort moves each about log n times and
    // needs a buffer as large as the list.
    std::sort(scratch.keys.begin(), scratch.keys.end(), [](const Key& a, const Key& b) {
        return a.modifiedMs != b.modifiedMs ? a.modifiedMs > b.modifiedMs : a.listed < b.listed;
    });

    const Results results(scratch, bases);
    const qsizetype count = qsizetype(scratch.keys.size());
    bool unchanged = previous.size() == count;
    for (qsizetype i = 0; unchanged && i < count; ++i)
        unchanged = results.sameAs(previous[i], scratch.entries[scratch.keys[std::size_t(i)].listed]);
    if (unchanged) return previous;

    QList<GalleryItem> items;
    items.reserve(count);
    // The previous list is in the same order, so a path still there is found
    // where the last one was, or one further on when an item before it went.
    qsizetype cursor = 0;
    for (const Key& key : scratch.keys) {
        const Entry& entry = scratch.entries[key.listed];
        GalleryItem item;
        for (qsizetype probe = cursor; probe < std::min(cursor + 2, previous.size()); ++probe) {
            if (results.isPathOf(previous[probe].url, entry)) {
                item.url = previous[probe].url;
                cursor = probe + 1;
                break;
            }
        }
        if (item.url.isNull()) item.url = results.pathOf(entry);
        item.created = Results::createdOf(entry);
        item.isVideo = entry.isVideo;
        item.bytes = entry.bytes;
        items.append(std::move(item));
    }
    return items;
}

}  // namespace GalleryScanner
