/*
 * Turns a package into a staged install folder that has passed its checks. stage() sweeps old
 * leftovers, makes a private folder, has unpack() fill it through libarchive, compares the
 * manifest with the expected release and then opens the folder to other users. Unpacker takes the
 * entries in archive order and remembers the top folder, the links made and the bytes written,
 * since whether an entry is acceptable depends on those before it. Errors fall into two kinds:
 * refused() for what the package holds, systemError() for what the disk would not do. A failure
 * after the folder is made ends in its removal.
 */
#include "updates/package_stager.h"

#include "platform/files/folder_handle.h"
#include "updates/archive_library.h"

#include "platform/files/file_descriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr int kMostEntries = 50'000;
// 4 GiB, or 4,294,967,296 bytes. The cast comes before the shift because the value does not fit a
// 32-bit int.
constexpr qint64 kMostBytes = qint64(4) << 30;

// A signed package refused for what it holds fails verification: it is deleted, never offered for a by-hand install.
UpdateError refused(const QString& why) { return UpdateError::unverified(QStringLiteral("The package %1.").arg(why)); }
// Reads errno, so call it straight after the failed system call, before another call can change
// it.
UpdateError systemError(const QByteArray& name) {
    return UpdateError::malformed(QStringLiteral("“%1” could not be written: %2")
                                      .arg(QString::fromUtf8(name), QString::fromLocal8Bit(std::strerror(errno))));
}

struct ArchiveCloser {
    // The library's functions are reached through this table, so the deleter has to carry it; the
    // table must outlive the reader.
    const ArchiveLibrary* library;
    void operator()(archive* reader) const { library->archive_read_free(reader); }
};

// The steps of a name in the archive; empty when it is absolute or holds an
// empty, "." or ".." step (one trailing slash, a folder's, is fine).
QList<QByteArray> stepsOf(QByteArray name) {
    if (name.isEmpty() || name.startsWith('/')) return {};
    // One slash goes, no more: "Orlune/bin/" gives two steps, while "Orlune/bin//" keeps an empty
    // last step and is refused below.
    if (name.endsWith('/')) name.chop(1);
    const QList<QByteArray> steps = name.split('/');
    for (const QByteArray& step : steps) {
        if (step.isEmpty() || step == "." || step == "..") return {};
    }
    return steps;
}

// Whether a link at `steps` (inside the top folder) pointing to `target`
// leads to somewhere inside the top folder. Its ".." steps must all come
// first: those climb from the link's own folder through real folders
// (nothing is written through a link), so counting them is exact. A ".."
// after a name climbs from wherever that name leads, which may be another
// link: with "here" -> ".", "here/.." is the folder above the install.
bool linkStaysInside(const QList<QByteArray>& steps, const QByteArray& target) {
    if (target.isEmpty() || target.startsWith('/')) return false;
    // For a link at lib/x/a.so the depth is 2: "../../share/b" climbs to 0 and stays inside,
    // "../../../b" reaches -1 and is refused.
    qsizetype depth = steps.size() - 1;  // the link's folder, below the top folder
    bool descended = false;
    for (const QByteArray& step : target.split('/')) {
        if (step.isEmpty() || step == ".") continue;
        if (step != "..") {
            descended = true;
        } else if (descended || --depth < 0) {
            return false;
        }
    }
    return true;
}

// Writes the entries of one package into the staged folder `into`.
class Unpacker {
public:
    Unpacker(const ArchiveLibrary& library, archive& reader, int into, const std::atomic<bool>& cancelled)
        : library_(library), reader_(reader), into_(into), cancelled_(cancelled) {}

    // Stops at the first entry that fails and leaves what was written so far; stage() removes the
    // folder.
    std::expected<void, UpdateError> run() {
        for (int entries = 0;; ++entries) {
            if (cancelled_.load()) return std::unexpected(UpdateError::cancelled());
            archive_entry* entry = nullptr;
            const int status = library_.archive_read_next_header(&reader_, &entry);
            if (status == ARCHIVE_EOF) break;
            if (status != ARCHIVE_OK) return std::unexpected(readError());
            // Tested after the end of the archive, with entries counting from 0: a package of
            // exactly 50,000 entries passes and the 50,001st is refused.
            if (entries >= kMostEntries) return std::unexpected(refused(QStringLiteral("holds too many files")));
            if (auto written = write(*entry); !written) return written;
        }
        // The first accepted entry sets top_, so an empty one here means that the archive held no
        // entries.
        if (top_.isEmpty()) return std::unexpected(refused(QStringLiteral("is empty")));
        return {};
    }

private:
    UpdateError readError() const {
        const char* text = library_.archive_error_string(&reader_);
        return refused(QStringLiteral("could not be read (%1)").arg(QString::fromUtf8(text ? text : "")));
    }

    // The checks on name, links and permissions come before the first change on disk, so a refused
    // entry leaves nothing of its own behind.
    std::expected<void, UpdateError> write(archive_entry& entry) {
        const char* rawName = library_.archive_entry_pathname(&entry);
        const QList<QByteArray> steps = stepsOf(rawName ? QByteArray(rawName) : QByteArray());
        if (steps.isEmpty()) return std::unexpected(refused(QStringLiteral("names a file outside its folder")));
        if (top_.isEmpty()) top_ = steps.front();
        if (steps.front() != top_) return std::unexpected(refused(QStringLiteral("has more than one top folder")));
        if (library_.archive_entry_hardlink(&entry))
            return std::unexpected(refused(QStringLiteral("holds a hard link")));
        if (library_.archive_entry_perm(&entry) & (S_ISUID | S_ISGID | S_ISVTX))
            return std::unexpected(refused(QStringLiteral("holds a file with special permissions")));

        // The top folder's name is dropped, as the staged folder takes its place: "Orlune/bin/app"
        // is written as "bin/app" below into_.
        const QList<QByteArray> inside = steps.mid(1);
        QByteArray path;
        // Tries the path step by step, the last one included: after a link "lib", both "lib/a" and
        // a second entry "lib" are refused.
        for (qsizetype i = 0; i < inside.size(); ++i) {
            path += (i ? "/" : "") + inside.at(i);
            // Nothing is written through a link the package made.
            if (links_.contains(path)) return std::unexpected(refused(QStringLiteral("writes through a link")));
        }
        const mode_t type = library_.archive_entry_filetype(&entry);
        // An entry for the top folder itself needs no work, because the staged folder already
        // stands for it.
        if (inside.isEmpty()) {
            if (type != AE_IFDIR) return std::unexpected(refused(QStringLiteral("has no top folder")));
            return {};
        }
        if (auto made = makeParents(inside); !made) return made;
        switch (type) {
        case AE_IFDIR:
            // The folder may exist already, listed twice or made by makeParents() for an earlier
            // file. That is fine as long as it is a real folder.
            if (::mkdirat(into_, path.constData(), 0755) != 0 && !isFolder(path)) return std::unexpected(systemError(path));
            return {};
        case AE_IFREG: return writeFile(entry, path);
        case AE_IFLNK: {
            const char* target = library_.archive_entry_symlink(&entry);
            if (!target || !linkStaysInside(steps.mid(1), QByteArray(target)))
                return std::unexpected(refused(QStringLiteral("holds a link that leads outside it")));
            if (::symlinkat(target, into_, path.constData()) != 0) return std::unexpected(systemError(path));
            // Remembered so that the check above catches later entries that would pass through
            // this link.
            links_.insert(path);
            return {};
        }
        default: return std::unexpected(refused(QStringLiteral("holds a file that is not a plain file, folder or link")));
        }
    }

    bool isFolder(const QByteArray& path) const {
        struct stat info {};
        // Without AT_SYMLINK_NOFOLLOW a link to a folder would count as a folder.
        return ::fstatat(into_, path.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }

    // Folders the package lists only through the files in them.
    std::expected<void, UpdateError> makeParents(const QList<QByteArray>& inside) {
        QByteArray path;
        // Stops short of the last step, which is the entry itself: "share/icons/app.svg" makes
        // "share" and "share/icons".
        for (qsizetype i = 0; i + 1 < inside.size(); ++i) {
            path += (i ? "/" : "") + inside.at(i);
            if (::mkdirat(into_, path.constData(), 0755) != 0 && !isFolder(path)) return std::unexpected(systemError(path));
        }
        return {};
    }

    std::expected<void, UpdateError> writeFile(archive_entry& entry, const QByteArray& path) {
        // One execute bit is enough for 0755: 0700 becomes 0755 and 0640 becomes 0644.
        const mode_t mode = (library_.archive_entry_perm(&entry) & 0111) ? 0755 : 0644;
        // O_EXCL makes a second entry of the same name fail instead of overwriting the first.
        const FileDescriptor file(::openat(into_, path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.get() < 0) return std::unexpected(systemError(path));
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int status = library_.archive_read_data_block(&reader_, &block, &size, &offset);
            if (status == ARCHIVE_EOF) break;
            if (status != ARCHIVE_OK) return std::unexpected(readError());
            // Summed over the whole package and tested before the block is written, so the block
            // that passes the limit does not reach the disk.
            written_ += qint64(size);
            if (written_ > kMostBytes) return std::unexpected(refused(QStringLiteral("is larger than expected")));
            const char* bytes = static_cast<const char*>(block);
            for (size_t done = 0; done < size;) {
                // pwrite may take fewer bytes than asked, so the loop goes on from where it
                // stopped. The block's own offset places it, which keeps gaps between blocks of a
                // sparse file.
                const ssize_t n = ::pwrite(file.get(), bytes + done, size - done, offset + la_int64_t(done));
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return std::unexpected(systemError(path));
                }
                done += size_t(n);
            }
        }
        // The umask narrows the mode given to openat: under 077 a program would end up 0700
        // instead of 0755.
        if (::fchmod(file.get(), mode) != 0) return std::unexpected(systemError(path));
        return {};
    }

    // The library, reader, descriptor and flag are borrowed; unpack() or its caller keeps them
    // alive for the whole run.
    const ArchiveLibrary& library_;
    archive& reader_;
    const int into_;
    const std::atomic<bool>& cancelled_;
    QByteArray top_;
    // Paths below the top folder, in the same form as `path` in write().
    QSet<QByteArray> links_;
    qint64 written_ = 0;
};

std::expected<void, UpdateError> unpack(const QString& package, const QString& staged, const std::atomic<bool>& cancelled) {
    const ArchiveLibrary* library = archiveLibrary();
    if (!library) return std::unexpected(UpdateError::malformed(QStringLiteral("The archive reader is missing.")));
    const std::unique_ptr<archive, ArchiveCloser> reader(library->archive_read_new(), ArchiveCloser{library});
    if (!reader) return std::unexpected(refused(QStringLiteral("could not be opened")));
    // Gzip and tar are the formats switched on; an archive in another format is not recognised and
    // fails to read.
    library->archive_read_support_filter_gzip(reader.get());
    library->archive_read_support_format_tar(reader.get());
    if (library->archive_read_open_filename(reader.get(), QFile::encodeName(package).constData(), 1 << 16) != ARCHIVE_OK)
        return std::unexpected(refused(QStringLiteral("could not be opened")));
    // Entries are created relative to this descriptor, so they land in the folder opened here even
    // if its path later names something else.
    const FileDescriptor into(::open(QFile::encodeName(staged).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (into.get() < 0) return std::unexpected(systemError(QFile::encodeName(staged)));
    return Unpacker(*library, *reader, into.get(), cancelled).run();
}

// The staged install must be the release we verified, for this machine; its
// manifest when it is.
std::expected<InstallManifest, UpdateError> checkManifest(const QString& staged, const PackageStager::Release& release) {
    if (!QFileInfo::exists(QDir(staged).filePath(QLatin1String(InstallManifest::kFileName))))
        return std::unexpected(refused(QStringLiteral("holds no install manifest")));
    const auto manifest = InstallManifest::read(staged);
    // read() reports a bad manifest as malformed; here it is the package's content that is at
    // fault, so it becomes unverified.
    if (!manifest) return std::unexpected(UpdateError::unverified(manifest.error().detail()));
    if (manifest->version != release.version || manifest->architecture != release.architecture)
        return std::unexpected(UpdateError::unverified(QStringLiteral("The package is not the release for this computer.")));
    const QFileInfo program(QDir(staged).filePath(manifest->executable));
    // isFile() and isExecutable() follow links, so a link has to be ruled out separately.
    if (!program.isFile() || program.isSymLink() || !program.isExecutable())
        return std::unexpected(refused(QStringLiteral("lacks its program")));
    return *manifest;
}

}  // namespace

std::expected<PackageStager::Staged, UpdateError> PackageStager::stage(const QString& package, const QString& parent,
                                                                        const Release& release,
                                                                        const std::atomic<bool>& cancelled) {
    // Must come before the new folder is made, whose name fits the same pattern and would be swept
    // away with the rest.
    sweepLeftovers(parent);
    const QString staged =
        QDir(parent).filePath(QLatin1String(kStagedPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Closed to other users until the checks have passed; the chmod to 0755 below is the last step
    // for that reason.
    if (::mkdir(QFile::encodeName(staged).constData(), 0700) != 0) return std::unexpected(systemError(QFile::encodeName(staged)));
    // Gathered in a lambda so that its early returns all meet the one clean-up below.
    const auto outcome = [&]() -> std::expected<Staged, UpdateError> {
        if (auto unpacked = unpack(package, staged, cancelled); !unpacked) return std::unexpected(unpacked.error());
        auto manifest = checkManifest(staged, release);
        if (!manifest) return std::unexpected(manifest.error());
        if (::chmod(QFile::encodeName(staged).constData(), 0755) != 0)
            return std::unexpected(systemError(QFile::encodeName(staged)));
        return Staged{staged, std::move(*manifest)};
    }();
    if (!outcome) QDir(staged).removeRecursively();
    return outcome;
}

bool PackageStager::isStagedName(const QByteArray& name) {
    // The prefix is escaped so that its dots match just dots, and the whole name must match. The
    // lower-case digits without braces are the form QUuid::toString gives in stage().
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(QLatin1String(kStagedPrefix)) +
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}(\\.old)?")));
    return pattern.match(QString::fromLatin1(name)).hasMatch();
}

void PackageStager::sweepLeftovers(const QString& parent) {
    const auto folder = FolderHandle::open(parent);
    if (!folder) return;
    for (const QByteArray& name : folder->entryNames()) {
        const auto status = folder->status(name);
        // The result is dropped on purpose: a folder that cannot be removed does not hold up the
        // new staging, and a later sweep tries it again.
        if (status && status->isFolder && status->isUsers && isStagedName(name)) (void)folder->removeTree(name);
    }
}
