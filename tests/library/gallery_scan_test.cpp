// The folder scan sorts small keys instead of the items, reads plain ASCII
// names without a round trip through the locale's codec, reads the statuses
// of a large folder on two threads, and shares the paths of the list it is
// given or hands that list back. All must give exactly what the
// straightforward way gives: every item, its identity, its place in the
// order, its time and size, and no name that does not lead back to its own
// file.
#include "capture_files.h"

#include "library/capture_admission.h"
#include "library/gallery_scanner.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace {

QDateTime at(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); }

void writeRaw(const QString& folder, const QByteArray& name, qint64 bytes, qint64 modifiedSeconds) {
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::ftruncate(fd, bytes), 0);
    const timespec times[2] = {{modifiedSeconds, 0}, {modifiedSeconds, 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

// What the scan must give, worked out the slow and obvious way: each folder
// in its listing order, each name decoded and checked by encoding it back,
// then a stable sort by time, newest first.
QList<GalleryItem> expectedScan(const QStringList& folders) {
    struct Listed {
        qint64 ms;
        GalleryItem item;
    };
    std::vector<Listed> listed;
    for (const QString& folder : folders) {
        DIR* directory = ::opendir(QFile::encodeName(folder).constData());
        if (!directory) continue;
        while (const dirent* entry = ::readdir(directory)) {
            const QByteArray raw(entry->d_name);
            if (raw.startsWith('.')) continue;
            const QString name = QFile::decodeName(raw);
            if (QFile::encodeName(name) != raw) continue;
            const CaptureAdmission::Kind kind = CaptureAdmission::classify(name);
            if (kind == CaptureAdmission::Kind::notACapture) continue;
            const QString path = folder + QLatin1Char('/') + name;
            struct stat status {};
            // The entry itself: a link is never a capture.
            const bool readable = ::lstat(QFile::encodeName(path).constData(), &status) == 0;
            if (readable && !S_ISREG(status.st_mode)) continue;
            Listed one{std::numeric_limits<qint64>::min(), {path, {}, kind == CaptureAdmission::Kind::movie, 0}};
            if (readable) {
                one.ms = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
                one.item.created = QDateTime::fromMSecsSinceEpoch(one.ms, Qt::UTC);
                one.item.bytes = status.st_size;
            }
            listed.push_back(one);
        }
        ::closedir(directory);
    }
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.ms > b.ms; });
    QList<GalleryItem> items;
    for (const Listed& one : listed) items.append(one.item);
    return items;
}

int skippedNameLines = 0;
QtMessageHandler previousHandler = nullptr;

void countSkippedNames(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.contains(QStringLiteral("Skipped a file whose name is not valid text")))
        ++skippedNameLines;
    else if (previousHandler)
        previousHandler(type, context, message);
}

class GalleryScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        skippedNameLines = 0;
        previousHandler = qInstallMessageHandler(countSkippedNames);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }
};

// Hundreds of captures over two folders with many equal times (ties keep
// folder and listing order), names in and beyond ASCII, names that are not
// valid text, entries that are not captures, and a dangling link; scanned
// again after half of them went, so a scan that starts with room for the
// last one's count still gives only what is there.
TEST_F(GalleryScanTest, SameItemsAndOrderAsAStableSortOfTheListing) {
    const QString first = CaptureFiles::outputFolder();
    const QString second = QDir::homePath() + QStringLiteral("/Shots");
    ASSERT_TRUE(QDir().mkpath(second));
    const QByteArray names[] = {"Orlune-%1.heic", "Orlune %1.mov", "Tamsel-%1.PNG", "Orlune-\xc3\xa9t\xc3\xa9-%1.jpg",
                                "Orlune-\xf0\x9f\x93\xb7 %1.mp4", "Orlune-\xff%1.jpg", "Orlune-%1.txt", "notes-%1.png"};
    QRandomGenerator random(7);
    int invalid = 0;
    for (int i = 0; i < 400; ++i) {
        const QByteArray& pattern = names[i % std::size(names)];
        const QByteArray name = QByteArray(pattern).replace("%1", QByteArray::number(i));
        if (name.contains('\xff')) ++invalid;
        // Ten distinct times for 400 files: most share their time with others.
        writeRaw(i % 3 ? first : second, name, i, 1700000000 + random.bounded(10));
    }
    ASSERT_TRUE(QFile::link(first + QStringLiteral("/missing"), first + QStringLiteral("/Orlune-dangling.jpg")));
    ASSERT_TRUE(QDir().mkpath(first + QStringLiteral("/Orlune-folder.png")));
    CaptureFiles::make(second + QStringLiteral("/.Orlune-hidden.png"), 1, at(1800000000));

    const QStringList folders{second, first};
    const QList<GalleryItem> expected = expectedScan(folders);
    ASSERT_EQ(expected.size(), 400 / 8 * 5) << "neither the dangling link nor the folder";
    EXPECT_EQ(GalleryScanner::scan(folders), expected);
    EXPECT_EQ(skippedNameLines, invalid) << "each name that is not valid text is logged once per scan";

    const QStringList listed = QDir(first).entryList({QStringLiteral("Orlune-*")}, QDir::Files);
    for (qsizetype i = 0; i < listed.size(); i += 2) QFile::remove(first + QLatin1Char('/') + listed.at(i));
    const QList<GalleryItem> shrunk = expectedScan(folders);
    ASSERT_LT(shrunk.size(), expected.size());
    EXPECT_EQ(GalleryScanner::scan(folders), shrunk);
}

// Times that differ only below a second, and files a second apart, keep
// their millisecond order; an empty or missing folder adds nothing.
TEST_F(GalleryScanTest, MillisecondsOrderAndEmptyFolders) {
    const QString folder = CaptureFiles::outputFolder();
    const QString empty = QDir::homePath() + QStringLiteral("/Empty");
    ASSERT_TRUE(QDir().mkpath(empty));
    const QDateTime base = at(1700000000);
    const qint64 offsetsMs[] = {0, 1, 999, 1000, 500, 1001};
    for (const qint64 offset : offsetsMs)
        CaptureFiles::make(folder + QStringLiteral("/Orlune-%1.png").arg(offset), 1, base.addMSecs(offset));

    const QList<GalleryItem> items =
        GalleryScanner::scan({empty, QStringLiteral("/nonexistent/folder"), folder});
    QList<qint64> seen;
    for (const GalleryItem& item : items) seen.append(item.created.toMSecsSinceEpoch() - base.toMSecsSinceEpoch());
    EXPECT_EQ(seen, (QList<qint64>{1001, 1000, 999, 500, 1, 0}));
    EXPECT_EQ(items, expectedScan({folder}));
}

// A large folder (read by two threads) scanned again after each change, each
// time with the list of the scan before: the result is always the listing's,
// never a stale item of the list it was given, and a list from another folder
// lends nothing.
TEST_F(GalleryScanTest, ScanWithTheLastListGivesTheCurrentListing) {
    const QString folder = CaptureFiles::outputFolder();
    const QString other = QDir::homePath() + QStringLiteral("/Other");
    ASSERT_TRUE(QDir().mkpath(other));
    const QByteArray names[] = {"Orlune-%1.heic", "Orlune %1.mov", "Orlune-\xc3\xa9t\xc3\xa9-%1.jpg",
                                "Orlune-\xff%1.jpg", "notes-%1.png"};
    QRandomGenerator random(11);
    for (int i = 0; i < 2000; ++i) {
        const QByteArray name = QByteArray(names[i % std::size(names)]).replace("%1", QByteArray::number(i));
        writeRaw(folder, name, i, 1700000000 + random.bounded(50));
        if (i < 300) writeRaw(other, name, i, 1700000000 + random.bounded(50));
    }
    const auto path = [&](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    const auto setTime = [](const QString& file, qint64 seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
    };
    const struct {
        const char* change;
        std::function<bool()> apply;
    } changes[] = {
        {"nothing", [] { return true; }},
        {"a newest capture", [&] { return CaptureFiles::make(path("Orlune-new.png"), 3, at(1800000000)) != QString(); }},
        {"the newest capture went", [&] { return QFile::remove(path("Orlune-new.png")); }},
        {"a capture in the middle went", [&] { return QFile::remove(path("Orlune-700.heic")); }},
        {"a capture grew and kept its time", [&] {
             QFile file(path("Orlune-5.heic"));
             const qint64 seconds = QFileInfo(file).lastModified().toSecsSinceEpoch();
             if (!file.open(QIODevice::Append) || file.write("more") != 4) return false;
             file.close();
             return setTime(file.fileName(), seconds);
         }},
        {"a capture got older", [&] { return setTime(path("Orlune-10.heic"), 1600000000); }},
        {"a time moved by a millisecond", [&] {
             const timespec times[2] = {{1700000000, 1000000}, {1700000000, 1000000}};
             return ::utimensat(AT_FDCWD, QFile::encodeName(path("Orlune-15.heic")).constData(), times, 0) == 0;
         }},
        {"a capture was renamed", [&] { return QFile::rename(path("Orlune-20.heic"), path("Orlune-21.heic.jpg")); }},
        {"a capture was replaced by a folder", [&] {
             return QFile::remove(path("Orlune-25.heic")) && QDir().mkpath(path("Orlune-25.heic"));
         }},
    };
    QList<GalleryItem> last = GalleryScanner::scan({folder});
    for (const auto& change : changes) {
        ASSERT_TRUE(change.apply()) << change.change;
        const QList<GalleryItem> scanned = GalleryScanner::scan({folder}, last);
        EXPECT_EQ(scanned, expectedScan({folder})) << "after " << change.change;
        last = scanned;
    }
    EXPECT_EQ(GalleryScanner::scan({other}, last), expectedScan({other})) << "a list of another folder";
    EXPECT_EQ(GalleryScanner::scan({other, folder}, last), expectedScan({other, folder})) << "with a folder added";
}

}  // namespace
