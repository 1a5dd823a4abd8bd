/*
 * Pins down the text of the library's errors and the refusals of Gallery and Trash that produce
 * them. The first test compares the sentences alone. The second builds real situations on disk
 * from a table: each row arranges files and returns a call, the loop lists the folders, makes the
 * call, and checks the error's kind, its sentence and that the listing is unchanged. The rows
 * share one output folder, gallery and trash, so each uses its own file names and the loop undoes
 * locks before the next row.
 */
#include "capture_files.h"

#include "library/gallery.h"
#include "library/gallery_error.h"
#include "library/photos_backend.h"
#include "library/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <expected>
#include <functional>

namespace {

// The expected reason is taken from the system at run time, so the comparison holds whatever
// wording or language strerror() gives.
QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

TEST(LibraryErrorsTest, EveryErrorHasItsOwnSentence) {
    // Causes are passed through word for word after the error's own opening. A name that is too
    // long is not: 300 letters are cut to their beginning and an ellipsis, so the sentence stays
    // readable.
    const struct {
        QString description;
        const char* expected;
    } table[] = {
        {GalleryError::trashFailed(QStringLiteral("Not a directory")).errorDescription(),
         "Could not move to trash: Not a directory"},
        {GalleryError::deleteFailed(QStringLiteral("Permission denied")).errorDescription(),
         "Could not delete: Permission denied"},
        {GalleryError::renameFailed(QStringLiteral("No such file or directory")).errorDescription(),
         "Rename failed: No such file or directory"},
        {GalleryError::putBackFailed(QStringLiteral("Read-only file system")).errorDescription(),
         "Could not put back: Read-only file system"},
        {GalleryError::nameRefused(QStringLiteral(".x")).errorDescription(), "“.x” cannot be used as a name."},
        {GalleryError::nameTooLong(QString(300, u'a')).errorDescription(),
         "“aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa…” is too long to be a file name."},
        {GalleryError::namesTaken(QStringLiteral("Orlune-9.png")).errorDescription(),
         "“Orlune-9.png” and every numbered name after it are taken."},
        {GalleryError::notInTrash(QStringLiteral("1__x")).errorDescription(), "“1__x” is not in Recently Deleted."},
        {PhotosError::storageFailed(QStringLiteral("disk I/O error")).errorDescription(),
         "The photo library could not be updated: disk I/O error"},
        {PhotosError::fileFailed(QStringLiteral("copying a failed")).errorDescription(),
         "The file could not be added to the photo library: copying a failed"},
        {PhotosError::notFound(QStringLiteral("A1")).errorDescription(), "The photo library has no such item: A1"},
        {PhotosError::unavailable(QStringLiteral("unable to open database file")).errorDescription(),
         "The photo library could not be opened: unable to open database file"},
        {PhotosError::declined().errorDescription(), "The deletion was not confirmed."},
    };
    // Collects the sentences met so far, so two errors that read alike fail even if each matches
    // its row.
    QSet<QString> seen;
    for (const auto& row : table) {
        EXPECT_EQ(row.description, QString::fromUtf8(row.expected));
        EXPECT_FALSE(seen.contains(row.description)) << row.expected;
        seen.insert(row.description);
    }
}

// Each row lays out a situation in which the gallery or the trash must refuse,
// and returns the call to make; the caller gets the reason, and the file stays
// where it was.
class LibraryRefusalTest : public ::testing::Test {
protected:
    using Call = std::function<std::expected<void, GalleryError>()>;

    QString output = CaptureFiles::outputFolder();
    // Built without a folder callback, so it lists only the output folder, where the rows put
    // their captures.
    Gallery gallery;
    Trash trash;

    // Scans and returns a copy of the item, which remains usable when its file is later removed or
    // the list is replaced. A function that returns a value cannot use the ASSERT macros, so
    // failures are recorded and an empty item is returned.
    GalleryItem listed(const QString& path) {
        QSignalSpy refreshed(&gallery, &Gallery::refreshed);
        gallery.refresh();
        EXPECT_TRUE(refreshed.wait(30000));
        for (const GalleryItem& item : gallery.items())
            if (item.url == path) return item;
        ADD_FAILURE() << "not listed: " << path.toStdString();
        return {};
    }

    // The entry of a capture just moved into the trash.
    TrashEntry trashed(const QString& name) {
        // The entry is found by the name the capture had before, as the name it is stored under
        // need not be the same. This works because no two rows trash a capture of the same name.
        EXPECT_TRUE(trash.trash(CaptureFiles::make(output + QLatin1Char('/') + name)));
        for (const TrashEntry& entry : trash.entries())
            if (entry.originalName == name) return entry;
        ADD_FAILURE() << "not in the trash: " << name.toStdString();
        return {};
    }

    // Fills the plain name and the numbers 2 to 98, 98 files in all. The rows that expect
    // namesTaken therefore also fix where the numbering gives up: if 99 were tried, the call would
    // succeed.
    void takeEveryName(const QString& stem, const QString& extension) {
        CaptureFiles::make(output + QStringLiteral("/%1.%2").arg(stem, extension));
        for (int n = 2; n <= 98; ++n)
            CaptureFiles::make(output + QStringLiteral("/%1 %2.%3").arg(stem).arg(n).arg(extension));
    }
};

TEST_F(LibraryRefusalTest, TheCallerGetsTheReason) {
    // Mode 0500 lets a folder be listed and entered, but no entry in it can be created, renamed or
    // removed.
    const auto lock = [](const QString& folder) { ::chmod(QFile::encodeName(folder).constData(), 0500); };
    const struct {
        const char* situation;
        // Runs before the folders are listed and returns the call without making it, so files made
        // during the set-up are not mistaken for changes made by the call.
        std::function<Call()> arrange;
        GalleryError::Kind kind;
        QString description;
        bool onlyWithoutPrivileges = false;  // the superuser may write any folder
    } table[] = {
        {"a plain file stands where Recently Deleted should be",
         [&]() -> Call {
             CaptureFiles::make(output + QStringLiteral("/.Trash"));
             const GalleryItem item = listed(CaptureFiles::make(output + QStringLiteral("/Orlune-1.png")));
             // The item is captured by value because it is local to the arranging function, which
             // has returned by the time the call is made. The gallery and the trash are fixture
             // members and outlive both.
             return [&, item] { return gallery.remove(item, &trash); };
         },
         GalleryError::Kind::trashFailed, QStringLiteral("Could not move to trash: ") + systemText(ENOTDIR)},
        {"Recently Deleted may not be written",
         [&]() -> Call {
             const GalleryItem item = listed(CaptureFiles::make(output + QStringLiteral("/Orlune-1b.png")));
             lock(Trash::directory());
             return [&, item] { return gallery.remove(item, &trash); };
         },
         GalleryError::Kind::trashFailed, QStringLiteral("Could not move to trash: ") + systemText(EACCES), true},
        {"the file to delete for good is gone already",
         [&]() -> Call {
             const GalleryItem item = listed(CaptureFiles::make(output + QStringLiteral("/Orlune-2.png")));
             // Removed without the gallery's knowledge, so the item copied above is stale and the
             // deletion meets ENOENT.
             QFile::remove(item.url);
             return [&, item] { return gallery.remove(item, nullptr); };
         },
         GalleryError::Kind::deleteFailed, QStringLiteral("Could not delete: ") + systemText(ENOENT)},
        {"the new name would hide the file",
         [&]() -> Call {
             const GalleryItem item = listed(CaptureFiles::make(output + QStringLiteral("/Orlune-3.mov")));
             return [&, item] { return gallery.rename(item, QStringLiteral(".x")); };
         },
         GalleryError::Kind::nameHidden,
         QStringLiteral("“.x” cannot be used as a name: a file whose name begins with “.” is hidden.")},
        {"the new name and all its numbered names are taken",
         [&]() -> Call {
             // The title "Trip" is cleaned to "Orlune Trip.mov", so the names to fill begin with
             // the prefixed form.
             takeEveryName(QStringLiteral("Orlune Trip"), QStringLiteral("mov"));
             const GalleryItem item = listed(CaptureFiles::make(output + QStringLiteral("/Orlune-4.mov")));
             return [&, item] { return gallery.rename(item, QStringLiteral("Trip")); };
         },
         GalleryError::Kind::namesTaken,
         QStringLiteral("“Orlune Trip.mov” and every numbered name after it are taken.")},
        {"the file to rename is gone",
         [&]() -> Call {
             const GalleryItem item = listed(CaptureFiles::make(output + QStringLiteral("/Orlune-5.mov")));
             QFile::remove(item.url);
             return [&, item] { return gallery.rename(item, QStringLiteral("Beach")); };
         },
         GalleryError::Kind::renameFailed, QStringLiteral("Rename failed: ") + systemText(ENOENT)},
        {"the capture's folder may not be written",
         [&]() -> Call {
             const GalleryItem item = listed(CaptureFiles::make(output + QStringLiteral("/Orlune-5b.mov")));
             // Locked last, since neither the capture nor anything else could be made in the
             // folder afterwards.
             lock(output);
             return [&, item] { return gallery.rename(item, QStringLiteral("Beach")); };
         },
         GalleryError::Kind::renameFailed, QStringLiteral("Rename failed: ") + systemText(EACCES), true},
        {"the entry names a file outside Recently Deleted",
         [&]() -> Call {
             // The entry is written by hand, with a stored name that climbs out of the trash
             // folder. Its file is really there, so the refusal has to come from the name and not
             // from a missing file.
             const TrashEntry entry{QStringLiteral("../Orlune-6.png"), output + QStringLiteral("/Orlune-6.png"),
                                    QStringLiteral("Orlune-6.png"), QDateTime::currentDateTimeUtc(), false, 0};
             CaptureFiles::make(entry.url);
             return [&, entry] { return trash.putBack(entry); };
         },
         GalleryError::Kind::notInTrash, QStringLiteral("“../Orlune-6.png” is not in Recently Deleted.")},
        {"the old name and all its numbered names are taken",
         [&]() -> Call {
             const TrashEntry entry = trashed(QStringLiteral("Orlune-7.png"));
             // The names are filled after the capture has gone to the trash, because only then is
             // its old name free to be taken by another file.
             takeEveryName(QStringLiteral("Orlune-7"), QStringLiteral("png"));
             return [&, entry] { return trash.putBack(entry); };
         },
         GalleryError::Kind::namesTaken,
         QStringLiteral("“Orlune-7.png” and every numbered name after it are taken.")},
        {"the entry was deleted for good meanwhile",
         [&]() -> Call {
             const TrashEntry entry = trashed(QStringLiteral("Orlune-8.png"));
             QFile::remove(entry.url);
             return [&, entry] { return trash.putBack(entry); };
         },
         GalleryError::Kind::putBackFailed, QStringLiteral("Could not put back: ") + systemText(ENOENT)},
        {"the output folder may not be written",
         [&]() -> Call {
             const TrashEntry entry = trashed(QStringLiteral("Orlune-8b.png"));
             // Putting back has to create an entry in the output folder, which the lock forbids;
             // the trash folder inside keeps its own mode.
             lock(output);
             return [&, entry] { return trash.putBack(entry); };
         },
         GalleryError::Kind::putBackFailed, QStringLiteral("Could not put back: ") + systemText(EACCES), true},
    };
    // The superuser's file access ignores the mode bits, so the locked rows would not be refused.
    // The effective user is the one the system checks.
    const bool privileged = ::geteuid() == 0;
    for (const auto& row : table) {
        if (row.onlyWithoutPrivileges && privileged) continue;
        SCOPED_TRACE(row.situation);
        const Call call = row.arrange();
        // entryList() sorts by name by default, so two listings of unchanged folders are equal.
        // Hidden files are included for the output folder, which covers the plain file named
        // .Trash in the first row.
        const auto listing = [&] {
            return QDir(output).entryList(QDir::Files | QDir::Hidden) +
                   QDir(output + QStringLiteral("/.Trash")).entryList(QDir::Files);
        };
        const QStringList before = listing();

        const auto result = call();

        // error() may only be read when there is no value, so an unexpected success has to end the
        // test here.
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), row.kind);
        EXPECT_EQ(result.error().errorDescription(), row.description);
        EXPECT_EQ(listing(), before) << "nothing moved";
        // Undo the locks, and the plain file of the first row.
        ::chmod(QFile::encodeName(output).constData(), 0700);
        ::chmod(QFile::encodeName(output + QStringLiteral("/.Trash")).constData(), 0700);
        // Removes the plain file only: QFile::remove() fails on a folder, so a real trash folder
        // and its entries remain for the following rows.
        QFile::remove(output + QStringLiteral("/.Trash"));
    }
}

}  // namespace
