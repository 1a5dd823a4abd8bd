/*
 * Checks how captures are recognised, listed, watched, removed and renamed, mostly against real
 * files on disk. A typical test writes files through CaptureFiles, runs one asynchronous scan with
 * refreshOnce, and compares gallery.items() with the names it expects. The list changes behind a
 * file operation only after a scan, so a test that makes files itself has to refresh, or wait for
 * the refreshed signal, before it looks. Items handed to remove() and rename() come from that
 * list. The rules on names alone are checked by tables that need no scan.
 */
#include "capture_files.h"

#include "core/time_scale.h"
#include "core/when_ready.h"
#include "library/capture_admission.h"
#include "library/gallery.h"
#include "library/gallery_scanner.h"
#include "library/trash.h"
#include "platform/files/safe_file_name.h"
#include "support/quiet_period.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using CaptureAdmission::Kind;

// Whole seconds compare equal after a round trip through a file's modification time, even where
// the file system drops fractions of a second.
QDateTime at(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); }

// The order of the items is kept, so comparing the result with a list checks the sorting as well
// as the membership.
QStringList fileNames(const QList<GalleryItem>& items) {
    QStringList names;
    for (const GalleryItem& item : items) names.append(QFileInfo(item.url).fileName());
    return names;
}

// The spy is attached before the scan starts. QSignalSpy::wait() runs an event loop and looks for
// a signal arriving during it, so this relies on refresh() reporting later, not before it returns.
// After 30 seconds without a signal the result is false, which callers assert on.
bool refreshOnce(Gallery& gallery) {
    QSignalSpy refreshed(&gallery, &Gallery::refreshed);
    gallery.refresh();
    return refreshed.wait(30000);
}

// Case is ignored in the extension but not in the prefix: "Orlune-17.HEIC" is a photo,
// "orlune-17.heic" is no capture. The character after the prefix counts too, so "OrluneX.png" and
// "Tamsel 3.png" are turned away while "Tamsel-3.mov" is admitted.
TEST(CaptureAdmissionTest, ExtensionsAndPrefixesAsWritten) {
    const struct {
        const char* name;
        Kind kind;
    } table[] = {
        {"Orlune-17.HEIC", Kind::photo},
        {"Orlune-17.heic", Kind::photo},
        {"Orlune-17.png", Kind::photo},
        {"Orlune-17.jpg", Kind::photo},
        {"Orlune-17.JPEG", Kind::photo},
        {"Orlune-17.mov", Kind::movie},
        {"Orlune-17.MP4", Kind::movie},
        {"Orlune Screenshot 2024-05-01 at 9.41.07 AM.png", Kind::photo},
        {"Tamsel-3.mov", Kind::movie},
        {"orlune-17.heic", Kind::notACapture},
        {"Orlune-17.gif", Kind::notACapture},
        {"Orlune-17.m4v", Kind::notACapture},
        {"Orlune-17", Kind::notACapture},
        {"OrluneX.png", Kind::notACapture},
        {"Tamsel 3.png", Kind::notACapture},
        {"IMG_0001.jpg", Kind::notACapture},
    };
    for (const auto& row : table)
        EXPECT_EQ(CaptureAdmission::classify(QString::fromUtf8(row.name)), row.kind) << row.name;
}

// Every list that tells movies from photos (the gallery, Recently Deleted, the
// photo library, the widget's thumbnails) asks this one rule.
TEST(CaptureAdmissionTest, MoviesByExtensionInAnyCase) {
    // Only the last suffix decides, with or without a folder in front: "g.mov.part" ends in
    // "part", and "mov" has no suffix. No prefix is asked for, and m4v counts as a movie here
    // although classify() does not admit it as a capture.
    const struct {
        const char* name;
        bool movie;
    } table[] = {
        {"a.mov", true},  {"/x/b.MP4", true}, {"c.m4v", true},   {"d.M4V", true},
        {"e.heic", false}, {"f.jpg", false},  {"mov", false},    {"g.mov.part", false},
    };
    for (const auto& row : table)
        EXPECT_EQ(CaptureAdmission::isMovieFile(QString::fromUtf8(row.name)), row.movie) << row.name;
}

// Folders are compared by where they lead, and the first spelling is the one kept. The link and
// the output folder with a trailing slash both lead to the output folder, so three configured
// paths give two directories, in the order configured.
TEST(GalleryFoldersTest, EachResolvedFolderOnce) {
    const QString output = CaptureFiles::outputFolder();
    const QString link = QDir::homePath() + QStringLiteral("/linked-output");
    ASSERT_TRUE(QFile::link(output, link));
    const QString screenshots = QDir::homePath() + QStringLiteral("/Shots");
    QDir().mkpath(screenshots);

    Gallery gallery([&] { return QStringList{link, screenshots, output + QStringLiteral("/")}; });
    EXPECT_EQ(gallery.directories(), (QStringList{link, screenshots}));

    // The file is written under the real path and has to be found through the link. A folder
    // scanned once for each spelling would list it twice.
    CaptureFiles::make(output + QStringLiteral("/Orlune-1.png"));
    ASSERT_TRUE(refreshOnce(gallery));
    EXPECT_EQ(fileNames(gallery.items()), QStringList{QStringLiteral("Orlune-1.png")});
}

// Other tests construct a plain Gallery and write to the output folder, which depends on this
// default.
TEST(GalleryFoldersTest, WithoutSettingsOnlyTheOutputFolder) {
    const Gallery gallery;
    EXPECT_EQ(gallery.directories(), QStringList{CaptureFiles::outputFolder()});
}

TEST(GalleryRefreshTest, NewestFirstWithFolderOrderForTiesAndUnreadableLast) {
    const QString output = CaptureFiles::outputFolder();
    const QString shots = QDir::homePath() + QStringLiteral("/Shots");
    // This file and the screenshot below share second 1000, so the folder order breaks the tie:
    // the callback's folder comes before the output folder, which the gallery adds itself. The
    // .mov at second 2000 precedes both.
    CaptureFiles::make(output + QStringLiteral("/Orlune-100.heic"), 10, at(1000));
    CaptureFiles::make(output + QStringLiteral("/Orlune-200.mov"), 20, at(2000));
    CaptureFiles::make(shots + QStringLiteral("/Orlune Screenshot A.png"), 30, at(1000));
    // The text file and the hidden one are newer than the captures, so admitting either would put
    // it at the head of the list and raise the total size.
    CaptureFiles::make(output + QStringLiteral("/notes.txt"), 5, at(3000));
    CaptureFiles::make(output + QStringLiteral("/.Orlune-hidden.png"), 5, at(3000));
    // A folder named like a capture passes the name rule, so it has to be kept out by its file
    // type.
    QDir().mkpath(output + QStringLiteral("/Orlune-folder.png"));
    ASSERT_TRUE(QFile::link(output + QStringLiteral("/missing"), output + QStringLiteral("/Orlune-dangling.jpg")));

    Gallery gallery([&] { return QStringList{shots}; });
    ASSERT_TRUE(refreshOnce(gallery));
    // A link is not a capture, dangling or not: only regular files are listed.
    EXPECT_EQ(fileNames(gallery.items()),
              (QStringList{QStringLiteral("Orlune-200.mov"), QStringLiteral("Orlune Screenshot A.png"),
                           QStringLiteral("Orlune-100.heic")}));
    const GalleryItem& movie = gallery.items().front();
    EXPECT_TRUE(movie.isVideo);
    EXPECT_EQ(movie.bytes, 20);
    EXPECT_EQ(movie.created, at(2000));
    // 10 + 20 + 30 bytes from the three listed captures; the two rejected files of 5 bytes add
    // nothing.
    EXPECT_EQ(gallery.totalBytes(), 60);
}

TEST(GalleryRefreshTest, FollowUpRunsOnceTheListIsCurrent) {
    const QString output = CaptureFiles::outputFolder();
    Gallery gallery;
    QList<qsizetype> seen;
    // Each follow-up records the length of the list at the moment it runs, which shows whether the
    // list was already current when the future finished.
    const auto follow = [&](const QFuture<void>& refreshed) {
        whenFinished(refreshed, &gallery, [&](const QFuture<void>&) { seen.append(gallery.items().size()); });
    };
    follow(gallery.refresh());
    CaptureFiles::make(output + QStringLiteral("/Orlune-1.png"));
    follow(gallery.refresh());  // while the first scan may still run
    // Only the last count is checked. The first scan may or may not have met the file made after
    // it was asked for, but the second was requested once the file existed, so its follow-up has
    // to see one item.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 30000));
    EXPECT_EQ(seen.back(), 1);
}

TEST(GalleryRefreshTest, MissingFolderContributesNothing) {
    CaptureFiles::make(CaptureFiles::outputFolder() + QStringLiteral("/Orlune-1.png"));
    // The missing folder is configured ahead of the output folder, so finding the one capture
    // shows that a folder which cannot be read does not end the scan.
    Gallery gallery([] { return QStringList{QStringLiteral("/nonexistent/folder")}; });
    ASSERT_TRUE(refreshOnce(gallery));
    EXPECT_EQ(gallery.items().size(), 1);
}

TEST(GalleryWatchTest, BurstOfChangesGivesOneRefreshAfterTheLast) {
    const ScopedTimeScale scale(0.5);
    // kDebounceMs is in milliseconds and TimeScale takes seconds, hence the division. The result
    // is the debounce as it runs under the scale set above.
    const int debounce = TimeScale::milliseconds(Gallery::kDebounceMs / 1000.0);
    const QString output = CaptureFiles::outputFolder();
    Gallery gallery;
    QSignalSpy refreshed(&gallery, &Gallery::refreshed);
    QElapsedTimer sinceLast;
    // The burst lasts two thirds of the debounce: a refresh timed from its
    // first change would come early.
    for (int i = 0; i < 10; ++i) {
        CaptureFiles::make(output + QStringLiteral("/Orlune-%1.png").arg(i));
        // Restarted after each file, so in the end it measures from the last change of the burst.
        sinceLast.start();
        // A gap of a fifteenth of the debounce leaves no room for it to run out between two files.
        // qWait also processes events, so change notifications can be delivered during the burst.
        QTest::qWait(debounce / 15);
    }
    ASSERT_TRUE(refreshed.wait(30000));
    // The 20 ms of slack cover a timer firing slightly early, and the moment between the last
    // file's creation and the start of sinceLast.
    EXPECT_GE(sinceLast.elapsed(), debounce - 20);
    // No second refresh follows: watched for the debounce and a margin, at the test's time scale.
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(Gallery::kDebounceMs + 200),
                                     [&] { return refreshed.size() > 1; }));
    EXPECT_EQ(refreshed.size(), 1);
    EXPECT_EQ(gallery.items().size(), 10);
}

// The gallery is constructed before SetUp makes the capture, so the scan there is what fills the
// list. A failed assertion in SetUp keeps the test body from running, so each test can take
// items().front() without checking for an empty list.
class GalleryRemoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        output = CaptureFiles::outputFolder();
        path = CaptureFiles::make(output + QStringLiteral("/Orlune-17.png"), 8, at(1700000000));
        ASSERT_TRUE(refreshOnce(gallery));
        ASSERT_EQ(gallery.items().size(), 1);
    }

    QString output;
    QString path;
    Gallery gallery;
};

TEST_F(GalleryRemoveTest, TrashTakesTheFileAndTheItemGoesAtOnce) {
    Trash trash;
    // The argument is an element of the very list that the removal shortens.
    EXPECT_TRUE(gallery.remove(gallery.items().front(), &trash));
    // No scan and no event loop run between the call and this check, so remove() has to update the
    // list itself.
    EXPECT_TRUE(gallery.items().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_EQ(trash.entries().size(), 1);
    EXPECT_EQ(trash.entries().front().originalName, QStringLiteral("Orlune-17.png"));
}

TEST_F(GalleryRemoveTest, FileTheTrashCannotTakeIsKept) {
    CaptureFiles::make(output + QStringLiteral("/.Trash"));  // a plain file where the folder should be
    Trash trash;
    EXPECT_FALSE(gallery.remove(gallery.items().front(), &trash));
    EXPECT_TRUE(QFileInfo::exists(path));
    // The item has to stay listed through the failure; no scan runs here that could bring it back.
    EXPECT_EQ(gallery.items().size(), 1);
}

TEST_F(GalleryRemoveTest, WithoutTrashTheFileIsDeleted) {
    // A null trash asks for deletion for good and is not an error.
    EXPECT_TRUE(gallery.remove(gallery.items().front(), nullptr));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(gallery.items().isEmpty());
}

// A rename cannot cross file systems, so the capture has to be copied into the trash and its
// source removed. The checks cover what such a copy can lose: the contents' size, the modification
// time and the tidiness of the folder.
TEST(GalleryRemoveAcrossFileSystemsTest, CaptureOnTmpfsLandsInTrash) {
    const QString shared = CaptureFiles::sharedMemoryFolder();
    if (shared.isEmpty()) GTEST_SKIP() << "no tmpfs apart from HOME";
    const QString path = CaptureFiles::make(shared + QStringLiteral("/Orlune Screenshot 1.png"), 4096, at(1700000000));
    Gallery gallery([&] { return QStringList{shared}; });
    ASSERT_TRUE(refreshOnce(gallery));
    ASSERT_EQ(gallery.items().size(), 1);
    Trash trash;
    EXPECT_TRUE(gallery.remove(gallery.items().front(), &trash));
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_EQ(trash.entries().size(), 1);
    const QFileInfo stored(trash.entries().front().url);
    EXPECT_EQ(stored.size(), 4096);
    EXPECT_EQ(stored.lastModified().toUTC(), at(1700000000));
    // Hidden files are counted as well, so a temporary copy under a dotted name would be noticed
    // beside the stored capture.
    EXPECT_EQ(QDir(Trash::directory()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no partial copy left";
    CaptureFiles::removeShared(shared);
}

// A title without an admitted prefix is put after "Orlune ", so the renamed
// capture stays listed; the cleaning, the extension and the length apply to
// the whole name.
TEST(GalleryRenameTest, CleanedNames) {
    // Nothing needs to exist under /x, because the cleaned name is worked out from the item's path
    // and the title as text.
    const GalleryItem movie{QStringLiteral("/x/Orlune-17.mov"), {}, true, 0};
    const GalleryItem shot{QStringLiteral("/x/Orlune Screenshot 1.png"), {}, false, 0};
    using Kind = GalleryError::Kind;
    // The longest title that still fits: "Orlune " and ".mov" take 11 of 255 bytes.
    const QString longest(244, QLatin1Char('a'));
    // "  Holiday \n" is trimmed to "Holiday", gets "Orlune " in front and the item's ".mov"
    // behind. A title counts as prefixed only with the separator, so "Orlune" alone is prefixed
    // again, and a typed extension is kept as part of the title. The hidden-name rule looks at the
    // trimmed title before the prefix is added, since "Orlune .hidden.mov" would no longer begin
    // with a dot. One letter beyond the longest title makes 7 + 245 + 4 = 256 bytes.
    const struct {
        const GalleryItem& item;
        QString name;
        std::expected<QString, Kind> expected;
    } table[] = {
        {movie, QStringLiteral("trip/day:1"), QStringLiteral("Orlune trip-day-1.mov")},
        {movie, QStringLiteral("a\\b"), QStringLiteral("Orlune a-b.mov")},
        {movie, QStringLiteral("  Holiday \n"), QStringLiteral("Orlune Holiday.mov")},
        {movie, QStringLiteral("Orlune Beach"), QStringLiteral("Orlune Beach.mov")},
        {movie, QStringLiteral("Orlune-Beach"), QStringLiteral("Orlune-Beach.mov")},
        {movie, QStringLiteral("Tamsel-Beach"), QStringLiteral("Tamsel-Beach.mov")},
        {movie, QStringLiteral("orlune beach"), QStringLiteral("Orlune orlune beach.mov")},
        {movie, QStringLiteral("Orlune"), QStringLiteral("Orlune Orlune.mov")},
        {movie, QStringLiteral("clip.mov"), QStringLiteral("Orlune clip.mov.mov")},
        {movie, QStringLiteral("two\nlines"), QStringLiteral("Orlune two lines.mov")},
        {shot, QStringLiteral("Receipt"), QStringLiteral("Orlune Receipt.png")},
        {movie, longest, QStringLiteral("Orlune ") + longest + QStringLiteral(".mov")},
        {movie, longest + u'a', std::unexpected(Kind::nameTooLong)},
        {movie, QStringLiteral("   "), std::unexpected(Kind::nameRefused)},
        {movie, QStringLiteral(".hidden"), std::unexpected(Kind::nameHidden)},
        {movie, QStringLiteral(" .hidden"), std::unexpected(Kind::nameHidden)},
        {movie, QStringLiteral(".."), std::unexpected(Kind::nameHidden)},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name.toStdString());
        const auto cleaned = Gallery::cleanedName(row.item, row.name);
        // Reading the value of an expected that holds an error, or the reverse, is undefined, so
        // both sides must agree before either branch reads them.
        ASSERT_EQ(cleaned.has_value(), row.expected.has_value());
        if (cleaned) {
            EXPECT_EQ(*cleaned, *row.expected);
        } else {
            EXPECT_EQ(cleaned.error().kind(), row.expected.error());
        }
    }
}

// The extension comes from the capture's own name, whatever the lengths of
// that name and of the title: a name's text freed and its memory taken by the
// new name's must not change it (the sanitized build reports any read of the
// freed text).
TEST(GalleryRenameTest, TheRenamedCaptureKeepsItsExtensionWhateverTheLengths) {
    // Six extensions with 48 by 48 lengths make 13,824 calls, in which the new name is shorter
    // than, as long as and longer than the old one.
    for (const char* extension : {"mov", "mp4", "png", "jpg", "jpeg", "heic"}) {
        for (int nameLength = 1; nameLength <= 48; ++nameLength) {
            const QString current = QStringLiteral("/x/") + QString(nameLength, QLatin1Char('n')) +
                                    QLatin1Char('.') + QLatin1String(extension);
            // The item is marked as no video even for mov and mp4, so the extension can only come
            // from the path.
            const GalleryItem item{current, {}, false, 0};
            for (int titleLength = 1; titleLength <= 48; ++titleLength) {
                // Titles are made of "t" and old names of "n", so text left over from the old name
                // would show in the comparison.
                const QString title(titleLength, QLatin1Char('t'));
                const auto cleaned = Gallery::cleanedName(item, title);
                ASSERT_TRUE(cleaned.has_value()) << extension << " " << nameLength << " " << titleLength;
                EXPECT_EQ(*cleaned, QStringLiteral("Orlune ") + title + QLatin1Char('.') + QLatin1String(extension))
                    << "a name of " << nameLength << " letters renamed to " << titleLength;
            }
        }
    }
}

TEST(GalleryRenameTest, ARenamedClipStaysListedAndTakenNamesAreNumbered) {
    const QString output = CaptureFiles::outputFolder();
    CaptureFiles::make(output + QStringLiteral("/Orlune-17.mov"));
    CaptureFiles::make(output + QStringLiteral("/Orlune-Holiday.mov"));
    CaptureFiles::make(output + QStringLiteral("/Orlune Holiday.mov"));
    Gallery gallery;
    ASSERT_TRUE(refreshOnce(gallery));
    // Returns a copy, which stays valid when a later scan replaces the list.
    const auto item = [&](const QString& name) {
        for (const GalleryItem& listed : gallery.items())
            if (QFileInfo(listed.url).fileName() == name) return listed;
        return GalleryItem{};
    };

    QSignalSpy refreshed(&gallery, &Gallery::refreshed);
    // "Holiday" becomes "Orlune Holiday.mov", which is taken, so the first free number, 2, is
    // added. "Orlune-Holiday.mov" is a different name and plays no part in this.
    EXPECT_TRUE(gallery.rename(item(QStringLiteral("Orlune-17.mov")), QStringLiteral("Holiday")));
    ASSERT_TRUE(refreshed.wait(30000));
    EXPECT_TRUE(QFileInfo::exists(output + QStringLiteral("/Orlune Holiday 2.mov"))) << "the title, numbered when taken";
    EXPECT_TRUE(fileNames(gallery.items()).contains(QStringLiteral("Orlune Holiday 2.mov")));

    // The title already has an admitted prefix, so it cleans to the file's present name. That name
    // counts as taken while the file still bears it.
    EXPECT_TRUE(gallery.rename(item(QStringLiteral("Orlune-Holiday.mov")), QStringLiteral("Orlune-Holiday")));
    EXPECT_TRUE(QFileInfo::exists(output + QStringLiteral("/Orlune-Holiday 2.mov"))) << "own name gives the next number";
    // The file has its new name as soon as rename() returns, but the list shows it only after the
    // scan that follows.
    ASSERT_TRUE(refreshed.wait(30000));
    EXPECT_TRUE(fileNames(gallery.items()).contains(QStringLiteral("Orlune-Holiday 2.mov")));
    EXPECT_FALSE(gallery.rename(item(QStringLiteral("Orlune-Holiday 2.mov")), QStringLiteral(".x")));
}

}  // namespace

namespace {

TEST(SafeFileNameTest, BareNamesOnly) {
    // The limit of 255 counts UTF-8 bytes, not characters: 128 two-byte letters are too long where
    // 255 plain ones fit. Control characters and slashes are refused, and of the names made of
    // dots only "." and ".." are.
    const struct {
        QString name;
        bool bare;
    } table[] = {
        {QStringLiteral("Orlune-17.png"), true},
        {QStringLiteral("Orlune Screenshot 1.png"), true},
        {QStringLiteral("..."), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b.png"), false},
        {QStringLiteral("a\nb.png"), false},
        {QStringLiteral("a\tb.png"), false},
        {QString(255, QLatin1Char('a')), true},
        {QString(256, QLatin1Char('a')), false},
        {QString(128, QChar(0x00E9)), false},  // 256 bytes in UTF-8
    };
    for (const auto& row : table) EXPECT_EQ(SafeFileName::isBareName(row.name), row.bare) << row.name.toStdString();
}

// The callback is asked again at each scan, so a folder configured after construction is read.
// Watching it is a separate matter, and a change there goes unnoticed until something else causes
// a scan.
TEST(GalleryFoldersTest, FolderChosenLaterIsReadButNotWatched) {
    QStringList custom;
    Gallery gallery([&] { return custom; });
    const QString later = QDir::homePath() + QStringLiteral("/Later");
    CaptureFiles::make(later + QStringLiteral("/Orlune-1.png"));
    custom = {later};
    ASSERT_TRUE(refreshOnce(gallery));
    EXPECT_EQ(gallery.items().size(), 1);

    QSignalSpy refreshed(&gallery, &Gallery::refreshed);
    CaptureFiles::make(later + QStringLiteral("/Orlune-2.png"));
    // The wait outlasts the debounce by 200 ms, long enough for a refresh to come if the new file
    // had been noticed.
    EXPECT_FALSE(refreshed.wait(Gallery::kDebounceMs + 200));
}

}  // namespace
