// Published captures are readable like any other picture in their folder (the
// mode a plain new file gets under the umask), while what is private stays so.
#include "core/boot_trace.h"
#include "core/capture_file_naming.h"
#include "library/local_photo_library.h"
#include "screen/screenshot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

unsigned modeOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 01000;  // no file: no mode matches
    return status.st_mode & 0777;
}

// A file written the private way temporary files are: mode 0600.
QString privateFile(const QString& folder, const QByteArray& bytes) {
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".capture-XXXXXX.part")));
    file.setAutoRemove(false);
    if (!file.open()) return {};
    file.write(bytes);
    file.close();
    return file.fileName();
}

struct ScopedUmask {
    explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous); }
    mode_t previous;
};

struct ModeCase {
    mode_t umask;
    unsigned published;
};

class CaptureFileMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(CaptureFileMode, PublishedCapturesTakeTheUmasksModeAndPrivateFilesStayPrivate) {
    const ModeCase row = GetParam();
    const ScopedUmask mask(row.umask);
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("Captures"));
    ASSERT_TRUE(QDir().mkpath(folder));

    // A photo or movie, written under a temporary name and published.
    const QString written = privateFile(folder, "picture");
    ASSERT_EQ(modeOf(written), 0600U);
    const auto photo = CaptureFileNaming::publishCaptureFile(written, QStringLiteral("heic"), folder);
    ASSERT_TRUE(photo);
    EXPECT_EQ(modeOf(*photo), row.published) << "capture";

    // The photo library's original of a private file.
    LocalPhotoLibrary library([](PhotosAccessLevel) { return QtFuture::makeReadyFuture(PhotosGrant::full); },
                              scratch.filePath(QStringLiteral("Library")));
    const QString source = privateFile(folder, "movie");
    const auto asset = library.importAsset(source, PhotosMediaType::video, std::nullopt);
    ASSERT_TRUE(asset);
    const auto original = library.assetFilePath(asset->id);
    ASSERT_TRUE(original);
    EXPECT_EQ(modeOf(*original), row.published) << "library original";

    // A screenshot.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const auto screenshot = Screenshot::writePng(picture, 1, folder, QDateTime::currentDateTime());
    ASSERT_TRUE(screenshot) << screenshot.error().errorDescription().toStdString();
    EXPECT_EQ(modeOf(*screenshot), row.published) << "screenshot";

    // Private things stay private whatever the umask: the boot trace.
    Boot::begin();
    Boot::mark(QStringLiteral("mode check"));
    if (!Boot::logPath().isEmpty()) {
        EXPECT_EQ(modeOf(Boot::logPath()), 0600U) << "boot trace";
    }
}

INSTANTIATE_TEST_SUITE_P(Umasks, CaptureFileMode,
                         ::testing::Values(ModeCase{022, 0644}, ModeCase{027, 0640}, ModeCase{077, 0600},
                                           ModeCase{002, 0664}));

}  // namespace
