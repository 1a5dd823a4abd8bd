/*
 * Exercises the path from a photo on disk to a preview or an exported copy. The fixture writes
 * source photos to a temporary folder, and the tests run them through ImageEditor, straight from
 * the path or through a PhotoProxy, then look at the returned image, the error or the files left
 * in the captures folder. Encoders can be swapped for failing ones, which shows the fall-back from
 * HEIF to JPEG and the clean-up after a failed write. Checks that need heif-info come last in
 * their tests, because a missing tool skips whatever follows.
 */
#include "core/capture_file_naming.h"
#include "editing/auto_enhance.h"
#include "editing/image_editor.h"

#include "support/media/test_media.h"
#include "support/media/test_picture.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <functional>

namespace {

using UnitRect = ImageAdjustments::UnitRect;

const QByteArray kJpegMagic("\xFF\xD8", 2);

ImageAdjustments with(const std::function<void(ImageAdjustments&)>& change) {
    ImageAdjustments recipe;
    change(recipe);
    return recipe;
}

// Each test runs in a fresh home, so the captures folder starts empty.
class ImageEditorTest : public ::testing::Test {
protected:
    // A photo in the source folder: JPEG (with an orientation tag when
    // asked), HEIF or PNG by the extension.
    QString photo(const QString& name, QSize size = {320, 240}, int orientation = 0) const {
        const QString path = sources.filePath(name);
        // EXPECT, not ASSERT, here and in the other helpers that return a value: ASSERT leaves
        // through a bare return, which compiles only in a void function.
        EXPECT_TRUE(TestMedia::writePhoto(path, size, orientation)) << qPrintable(name);
        return path;
    }
    QString textFile() const {
        // The name ends in .jpg although the contents are text, so a refusal has to come from
        // decoding and not from the extension.
        const QString path = sources.filePath(QStringLiteral("notes.jpg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all\n");
        return path;
    }
    // A picture whose left half is clear and right half opaque red.
    QString halfTransparent() const {
        QImage source(40, 40, QImage::Format_ARGB32);
        // The clear half is black beneath its zero alpha, so an encoder that merely dropped the
        // alpha would show black where white is expected.
        source.fill(qRgba(0, 0, 0, 0));
        for (int y = 0; y < 40; ++y)
            for (int x = 20; x < 40; ++x) source.setPixel(x, y, qRgba(200, 30, 30, 255));
        const QString path = sources.filePath(QStringLiteral("cut-out.png"));
        EXPECT_TRUE(source.save(path, "PNG"));
        return path;
    }
    static QString captures() { return CaptureFileNaming::outputDirectory(); }
    // Every file in the captures folder, hidden ones included.
    static QStringList captureFiles() {
        // Temporary files start with a dot, which QDir leaves out unless Hidden is given; without
        // it a leftover would go unnoticed.
        return QDir(captures()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    static QByteArray bytes(const QString& path) {
        QFile file(path);
        // A file that cannot be opened reads as empty, which then fails the checks on a copy's
        // leading bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QImage decoded(const QString& path) {
        QImageReader reader(path);
        // The orientation tag is deliberately not applied: a copy that is upright only through its
        // tag would come back sideways and fail the size and pixel checks.
        reader.setAutoTransform(false);
        return reader.read();
    }
    // What heif-info says about a file; empty when the tool is missing.
    static QString heifInfo(const QString& path) {
        if (QStandardPaths::findExecutable(QStringLiteral("heif-info")).isEmpty()) return {};
        QProcess info;
        info.start(QStringLiteral("heif-info"), {path});
        EXPECT_TRUE(info.waitForFinished(30000));
        EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
        return QString::fromUtf8(info.readAllStandardOutput());
    }
    // An encoder that leaves its temporary file's name behind and fails.
    static StillEncoder noting(QString& name) {
        // The lambda keeps a reference to the caller's string, so that string must outlive the
        // encoder. A device that is not a QFile leaves a text that cannot match the expected file
        // name pattern.
        return [&name](const cv::Mat&, QIODevice& out) -> std::expected<void, CodecError> {
            const auto* file = qobject_cast<QFile*>(&out);
            name = file ? QFileInfo(file->fileName()).fileName() : QStringLiteral("not a file");
            return std::unexpected(CodecError::encodingFailed(QStringLiteral("disk on fire")));
        };
    }
    static StillEncoders failingHeif() {
        // Starts from the real encoders and replaces only the HEIF one, so the JPEG that follows
        // its failure is really encoded.
        StillEncoders encoders = ImageEditor::encoders();
        encoders.heif = [](const cv::Mat&, QIODevice&) -> std::expected<void, CodecError> {
            return std::unexpected(CodecError::encodingFailed(QStringLiteral("no HEVC encoder")));
        };
        return encoders;
    }

    // Inputs live here, apart from the captures folder, so captureFiles() counts only what an
    // export left. The folder is deleted with the fixture, after each test.
    QTemporaryDir sources;
};

// The limit of 1400 applies to the longer side of the source before the recipe runs: 4000 × 3000
// shrinks by 0.35 to 1400 × 1050, and a crop to 0.75 of the width then leaves 1050 × 1050.
// Cropping first would have given 1400 × 1400. The turn swaps the sides of the already reduced
// picture.
TEST_F(ImageEditorTest, PreviewScalesDownOnlyAndThenAppliesTheRecipe) {
    const QString large = photo(QStringLiteral("large.jpg"), {4000, 3000});
    const QString small = photo(QStringLiteral("small.jpg"), {1000, 800});
    const struct {
        const char* name;
        QString path;
        ImageAdjustments recipe;
        QSize size;
    } table[] = {
        {"4000 × 3000", large, {}, {1400, 1050}},
        {"4000 × 3000, 1:1", large, with([](auto& r) { r.crop = UnitRect{0.125, 0, 0.75, 1}; }), {1050, 1050}},
        {"1000 × 800, never enlarged", small, {}, {1000, 800}},
        {"4000 × 3000, one turn", large, with([](auto& r) { r.rotationQuarters = 1; }), {1050, 1400}},
    };
    for (const auto& row : table) {
        const auto preview = ImageEditor::preview(row.path, row.recipe, 1400);
        ASSERT_TRUE(preview) << row.name << ": " << qPrintable(preview.error().errorDescription());
        EXPECT_EQ(preview->size(), row.size) << row.name;
        EXPECT_EQ(preview->format(), QImage::Format_RGB32) << row.name;
    }
}

TEST_F(ImageEditorTest, PreviewFailuresAreReadOrWriteErrors) {
    const auto unreadable = ImageEditor::preview(textFile(), {}, 1400);
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error(),
              EditorError::readFailed(QStringLiteral("The image could not be opened."), EditorError::Subject::photo));

    // A crop of no width leaves no pixels. That is reported as a write failure even for a preview,
    // since the source itself was readable.
    const auto empty =
        ImageEditor::preview(photo(QStringLiteral("a.jpg")), with([](auto& r) { r.crop = UnitRect{0.5, 0, 0, 1}; }), 1400);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(),
              EditorError::writeFailed(QStringLiteral("The edited image was empty."), EditorError::Subject::photo));

    EXPECT_FALSE(PhotoProxy::load(textFile()));
}

// The file stores 2400 × 1800 pixels and orientation 6 makes it 1800 × 2400. The proxy is reduced
// to 1400 on the longer side, 1400 / 2400 × 1800 = 1050 on the other. Previews from the path use
// the same limit of 1400, without which the two could not be equal pixel for pixel.
TEST_F(ImageEditorTest, TheProxyGivesTheSamePixelsAsThePathAndKnowsTheUprightSize) {
    const QString sideways = photo(QStringLiteral("side.jpg"), {2400, 1800}, 6);
    const auto proxy = PhotoProxy::load(sideways);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->sourceSize(), QSize(1800, 2400)) << "the size the user sees, upright";
    EXPECT_EQ(proxy->image().size(), QSize(1050, 1400));
    const ImageAdjustments recipes[] = {
        {},
        with([](auto& r) {
            // The crop is worked out from the upright size: a centred square in 1800 × 2400 spans
            // the full width and 0.75 of the height. Taken from the stored 2400 × 1800 it would be
            // a different rectangle.
            r.crop = ImageAdjustments::AspectPreset(ImageAdjustments::AspectPreset::Kind::square)
                         .centredCrop(QSizeF(1800, 2400));
            r.exposure = 0.4f;
            r.sharpness = 0.5f;
            r.vignette = 0.5f;
            r.rotationQuarters = 1;
        }),
        with([](auto& r) { r.filterID = QStringLiteral("mono"); r.contrast = 1.2f; }),
    };
    for (const ImageAdjustments& recipe : recipes) {
        const auto fromPath = ImageEditor::preview(sideways, recipe, 1400);
        const auto fromProxy = ImageEditor::preview(*proxy, recipe);
        ASSERT_TRUE(fromPath);
        ASSERT_TRUE(fromProxy);
        EXPECT_EQ(*fromProxy, *fromPath);
    }
    // Of the proxy's 1400 rows 0.75 remain, which is 1050, the same as its width; the quarter turn
    // cannot change a square's size.
    const auto square = ImageEditor::preview(*proxy, recipes[1]);
    EXPECT_EQ(square->size(), QSize(1050, 1050));
}

TEST_F(ImageEditorTest, ATurnedHeifCopyIsOneCaptureFileWithAThumbnail) {
    const QString source = photo(QStringLiteral("wide.jpg"), {4000, 3000});
    const auto written = ImageEditor::exportPhoto(source, with([](auto& r) { r.rotationQuarters = 1; }), PhotoFormat::heif);
    ASSERT_TRUE(written) << qPrintable(written.error().errorDescription());
    EXPECT_EQ(captureFiles(), QStringList{QFileInfo(*written).fileName()}) << "exactly one file, nothing hidden left";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Orlune-\\d+\\.heic$")).match(QFileInfo(*written).fileName()).hasMatch())
        << qPrintable(*written);
    EXPECT_EQ(QFileInfo(*written).absolutePath(), QFileInfo(captures()).absoluteFilePath());
    // A HEIF file begins with a four-byte box length, then the box type ftyp and the major brand
    // heic, so the eight bytes from offset 4 identify the format whatever the length is.
    EXPECT_EQ(bytes(*written).mid(4, 8), QByteArray("ftypheic"));
    const QString info = heifInfo(*written);
    if (info.isEmpty()) GTEST_SKIP() << "heif-info is not installed";
    // The stored size is already turned, 3000 wide and 4000 high, so the quarter turn was applied
    // to the full 4000 × 3000 source and not to a reduced preview.
    EXPECT_TRUE(info.contains(QLatin1String("3000x4000"))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QLatin1String("thumbnail"))) << qPrintable(info);
}

// Covers both ways to a JPEG: the HEIF encoder fails, or the format asked for is jpeg or png. The
// kind of source file makes no difference.
TEST_F(ImageEditorTest, JpegIsWrittenWhenHeifFailsOrIsNotAskedFor) {
    const struct {
        const char* name;
        QString source;
        PhotoFormat format;
        StillEncoders encoders;
    } table[] = {
        {"HEIF writer failing", photo(QStringLiteral("a.jpg")), PhotoFormat::heif, failingHeif()},
        {"HEIC source, JPEG asked for", photo(QStringLiteral("b.heic")), PhotoFormat::jpeg, ImageEditor::encoders()},
        {"PNG source, JPEG asked for", photo(QStringLiteral("c.png")), PhotoFormat::jpeg, ImageEditor::encoders()},
        {"PNG asked for", photo(QStringLiteral("d.png")), PhotoFormat::png, ImageEditor::encoders()},
    };
    for (const auto& row : table) {
        // Counted afresh for each row, because the copies of earlier rows stay in the folder. In
        // the failing HEIF row a growth of exactly one also shows that the abandoned attempt was
        // removed.
        const QStringList before = captureFiles();
        const auto written = ImageEditor::exportPhoto(row.source, {}, row.format, row.encoders);
        ASSERT_TRUE(written) << row.name << ": " << qPrintable(written.error().errorDescription());
        EXPECT_EQ(QFileInfo(*written).suffix(), QStringLiteral("jpg")) << row.name;
        EXPECT_EQ(bytes(*written).left(2), kJpegMagic) << row.name;
        EXPECT_EQ(captureFiles().size(), before.size() + 1) << row.name << ": one file, no leftover";
        EXPECT_EQ(decoded(*written).size(), QSize(320, 240)) << row.name;
    }
}

// The sentence is built from the error's kind and subject followed by its detail, so these texts
// change together with the details that the preview test expects.
TEST_F(ImageEditorTest, FailuresReadAsTheirExactSentences) {
    const struct {
        const char* name;
        QString source;
        ImageAdjustments recipe;
        const char* sentence;
    } table[] = {
        {"a text file", textFile(), {}, "The photo could not be read: The image could not be opened."},
        {"a zero-width crop", photo(QStringLiteral("a.jpg")), with([](auto& r) { r.crop = UnitRect{0.2, 0, 0, 1}; }),
         "The photo could not be written: The edited image was empty."},
    };
    for (const auto& row : table) {
        // Both formats have to give the same sentence: with heif the fall-back to JPEG must not
        // hide or reword a failure that lies in the source or the recipe.
        for (const PhotoFormat format : {PhotoFormat::heif, PhotoFormat::jpeg}) {
            const auto written = ImageEditor::exportPhoto(row.source, row.recipe, format);
            ASSERT_FALSE(written) << row.name;
            EXPECT_EQ(written.error().errorDescription(), QString::fromUtf8(row.sentence)) << row.name;
        }
    }
    EXPECT_TRUE(captureFiles().isEmpty());
}

TEST_F(ImageEditorTest, AFailedWriteSaysTheWritersReasonAndItsHiddenFileIsOneTheSweepKnows) {
    QString heifName, jpegName;
    // The members are filled by position, HEIF first and JPEG third, so reordering StillEncoders
    // would silently misplace them. Both encoders fail, which leaves the export nothing to fall
    // back on.
    const StillEncoders encoders{noting(heifName), {}, noting(jpegName)};
    const auto written = ImageEditor::exportPhoto(photo(QStringLiteral("a.png")), {}, PhotoFormat::heif, encoders);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), EditorError::writeFailed(QStringLiteral("disk on fire"), EditorError::Subject::photo));
    const QRegularExpression hidden(QStringLiteral("^\\.Orlune-[A-Za-z0-9]{6}\\.(heic|jpg)\\.part$"));
    // A matching name also proves that the encoder was called, since an untried one would leave
    // its string empty. Both must match: HEIF is attempted, then JPEG.
    EXPECT_TRUE(hidden.match(heifName).hasMatch()) << qPrintable(heifName);
    EXPECT_TRUE(hidden.match(jpegName).hasMatch()) << qPrintable(jpegName);
    EXPECT_TRUE(captureFiles().isEmpty()) << qPrintable(captureFiles().join(' '));
}

TEST_F(ImageEditorTest, AFolderThatRefusesWritingGivesTheSystemsReasonAndLeavesNothing) {
    // The source is written before the captures folder is locked, and into another folder, so only
    // the export meets the refusal.
    const QString source = photo(QStringLiteral("a.jpg"));
    const QString folder = captures();
    // Root writes anywhere it owns; a read-only file system refuses it too.
    bool mounted = false;
    if (geteuid() == 0) {
        // Permission bits do not stop root, so an empty read-only tmpfs is mounted over the folder
        // instead. Mounting needs a privilege that root in a container often lacks, hence the
        // skip.
        mounted = ::mount("orlune-test", QFile::encodeName(folder).constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV,
                          "size=1m") == 0;
        if (!mounted) GTEST_SKIP() << "running as root without the right to mount";
    } else {
        // Read and execute stay on so that captureFiles() can still list the folder; only creating
        // files in it is refused.
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    for (const PhotoFormat format : {PhotoFormat::heif, PhotoFormat::jpeg}) {
        const auto written = ImageEditor::exportPhoto(source, {}, format);
        ASSERT_FALSE(written) << qPrintable(toRaw(format));
        EXPECT_EQ(written.error().kind(), EditorError::Kind::writeFailed);
        const QString reason = written.error().detail();
        // The wording depends on how the folder was locked: the read-only mount gives the first
        // text, the missing write permission the second.
        EXPECT_TRUE(reason.contains(QLatin1String("Read-only file system")) ||
                    reason.contains(QLatin1String("Permission denied")))
            << qPrintable(reason);
        EXPECT_TRUE(captureFiles().isEmpty()) << qPrintable(captureFiles().join(' '));
    }
    // Undoes whichever lock was used, so that the folder can be written and deleted again.
    // MNT_DETACH takes the mount out of the tree at once, even if something still holds it open.
    if (mounted) ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    else QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The exports run back to back, so names taken from the clock alone could collide. The recipes
// differ, so if the second copy overwrote the first, the bytes noted in between would no longer
// match.
TEST_F(ImageEditorTest, TwoCopiesInOneSecondAreTwoFilesAndTheSourceIsUntouched) {
    const QString source = photo(QStringLiteral("a.jpg"));
    const QByteArray original = bytes(source);
    const auto first = ImageEditor::exportPhoto(source, with([](auto& r) { r.exposure = 0.5f; }), PhotoFormat::jpeg);
    ASSERT_TRUE(first);
    const QByteArray firstBytes = bytes(*first);
    const auto second = ImageEditor::exportPhoto(source, with([](auto& r) { r.saturation = 0; }), PhotoFormat::jpeg);
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(captureFiles().size(), 2);
    EXPECT_EQ(bytes(*first), firstBytes) << "the first copy is intact";
    EXPECT_EQ(bytes(source), original) << "the source is only read";
}

TEST_F(ImageEditorTest, CopiesAreUprightAndTransparencyIsWhiteInJpegButKeptInHeif) {
    // Stored on its side with a dark block in its top-left corner; orientation
    // 6 says to turn it a quarter clockwise, which puts the block top right.
    const auto upright = ImageEditor::exportPhoto(photo(QStringLiteral("side.jpg"), {320, 240}, 6), {}, PhotoFormat::jpeg);
    ASSERT_TRUE(upright);
    const QImage turned = decoded(*upright);
    // Stored as 320 × 240 and decoded without regard to any tag, so 240 × 320 means that the
    // pixels themselves were turned.
    ASSERT_EQ(turned.size(), QSize(240, 320));
    EXPECT_LT(qGray(turned.pixel(230, 10)), 40) << "the block is top right";
    EXPECT_GT(qGray(turned.pixel(10, 10)), 40);

    const QString cutOut = halfTransparent();
    const auto jpeg = ImageEditor::exportPhoto(cutOut, {}, PhotoFormat::jpeg);
    ASSERT_TRUE(jpeg);
    const QImage flattened = decoded(*jpeg);
    // Column 5 lies in the clear half and column 35 in the red one, both well away from the edge
    // at column 20, where JPEG blurs colours. The limits leave room for its losses: white is 255
    // and the red was painted at 200.
    EXPECT_GT(qGray(flattened.pixel(5, 20)), 240) << "clear became white, not black";
    EXPECT_GT(qRed(flattened.pixel(35, 20)), 180) << "opaque pixels keep their colour";

    const auto heif = ImageEditor::exportPhoto(cutOut, {}, PhotoFormat::heif);
    ASSERT_TRUE(heif);
    EXPECT_EQ(QFileInfo(*heif).suffix(), QStringLiteral("heic"));
    const QString info = heifInfo(*heif);
    if (info.isEmpty()) GTEST_SKIP() << "heif-info is not installed";
    EXPECT_TRUE(info.contains(QLatin1String("alpha channel: yes"))) << qPrintable(info);
}

TEST_F(ImageEditorTest, APhoneShotSavedSquareWithAutoEnhanceIsUprightAndSquare) {
    // A portrait scene with a blue block near its top-left corner, stored on
    // its side as a phone stores it, with orientation 6 to turn it upright.
    cv::Mat upright = LooksTest::testPicture({1200, 1600}, true);
    // Covers columns 50 to 149 and rows 250 to 349 of the upright scene; the Scalar is in blue,
    // green, red order, so 220 is the blue.
    upright(cv::Rect(50, 250, 100, 100)).setTo(cv::Scalar(220, 40, 20, 255));
    cv::Mat stored;
    // Orientation 6 asks a reader to turn the picture clockwise, so the stored pixels are the
    // scene turned the other way, 1600 wide and 1200 high.
    cv::rotate(upright, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
    const QString path = sources.filePath(QStringLiteral("phone.jpg"));
    // The QImage constructor only wraps the Mat's memory, with its row step passed along; copy()
    // gives the image pixels of its own. On a little-endian machine the Mat's BGRA bytes are laid
    // out as Format_RGB32 expects.
    ASSERT_TRUE(TestMedia::writeJpeg(
        path, QImage(stored.data, stored.cols, stored.rows, qsizetype(stored.step), QImage::Format_RGB32).copy(), 6));

    // What the editor does: one proxy, the square chip, the Auto button.
    const auto proxy = PhotoProxy::load(path);
    ASSERT_TRUE(proxy);
    ASSERT_EQ(proxy->sourceSize(), QSize(1200, 1600));
    ImageAdjustments recipe;
    recipe.crop = ImageAdjustments::AspectPreset::fromRaw(QStringLiteral("1:1"))->centredCrop(QSizeF(proxy->sourceSize()));
    const auto analysis = AutoEnhance::analyse(proxy->image());
    ASSERT_TRUE(analysis);
    // The existing recipe goes in with the analysis, and the crop has to survive: the preview is
    // still square afterwards, 0.75 of the proxy's 1400 rows being 1050.
    recipe = AutoEnhance::adjustments(*analysis, recipe);
    EXPECT_NE(recipe, ImageAdjustments{});
    EXPECT_EQ(ImageEditor::preview(*proxy, recipe)->size(), QSize(1050, 1050));

    // The analysis saw only the reduced proxy, but its recipe is applied here to the full photo.
    // That works for the crop because it is held in fractions: 0.75 × 1600 gives the 1200 rows
    // expected below.
    const auto written = ImageEditor::exportPhoto(path, recipe, PhotoFormat::jpeg);
    ASSERT_TRUE(written) << qPrintable(written.error().errorDescription());
    const QImage copy = decoded(*written);
    ASSERT_EQ(copy.size(), QSize(1200, 1200));
    // The square keeps rows 200 … 1400 of the upright picture.
    const QRgb block = copy.pixel(100, 100);
    // With the top 200 rows cut off, the block spans 50 to 149 both ways, so (100, 100) is near
    // its centre. Blue was painted 200 above red, and the margin of 80 leaves room for the
    // enhancement and JPEG losses.
    EXPECT_GT(qBlue(block), qRed(block) + 80) << "the blue block is top left: the copy is upright";
    const QString shown = QDir(qEnvironmentVariable("ORLUNE_BUILD_DIR")).filePath(QStringLiteral("photo_edit_phone_square.jpg"));
    // QFile::copy does not overwrite, so the picture from an earlier run has to go first or the
    // copy below would fail.
    QFile::remove(shown);
    EXPECT_TRUE(QFile::copy(*written, shown));
}

}  // namespace
