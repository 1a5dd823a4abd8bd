// Batch export copies a photo it would not change and weighs every other one
// by its pixels: a 1080p photo takes a small share of the run's memory, so
// several convert at once, while a 12 MP photo written as HEIF goes alone.
#include "editing/batch_export.h"
#include "editing/batch_export_share.h"
#include "editing/image_editor.h"
#include "imaging/codecs/heif_encoder.h"
#include "imaging/codecs/jpeg_encoder.h"
#include "imaging/scratch_pool.h"

#include "support/media/test_media.h"
#include "support/spin_until.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using Format = BatchExport::Format;
using Share = BatchExportShare::Photo;

// About 2.07 million pixels against 12 million below, so close to a sixth of the weight where the
// cost follows the pixels.
constexpr QSize k1080p(1920, 1080);
constexpr QSize k12MP(4000, 3000);

TEST(BatchExportShare, ABigPhotoGoesAloneAndASmallOneConvertsBesideOthers) {
    const struct {
        const char* what;
        // By position: the picture's size, whether the source is HEIF, and whether the result is
        // written as HEIF.
        Share photo;
        int fewest;  // at once within the budget, at least
        // Where this is 100 only the lower bound matters; equal bounds pin the number exactly.
        int most;    // at most
    } table[] = {
        {"1080p HEIC kept as HEIF", {k1080p, true, true}, 2, 2},
        {"1080p JPEG written as HEIF", {k1080p, false, true}, 2, 2},
        {"1080p HEIC to JPEG", {k1080p, true, false}, 4, 100},
        {"12 MP HEIC kept as HEIF", {k12MP, true, true}, 1, 1},
        {"12 MP JPEG written as HEIF", {k12MP, false, true}, 1, 1},
        {"12 MP JPEG to JPEG", {k12MP, false, false}, 2, 2},
        {"unknown size written as HEIF: taken as 12 MP", {QSize(), true, true}, 1, 1},
    };
    // The lower bound of at least 1 matters as much as the budget: a photo too heavy for the
    // budget must still be let through, or it would never be exported.
    for (const auto& row : table) {
        const int atOnce = BatchExportShare::withinBudget(row.photo);
        EXPECT_GE(atOnce, row.fewest) << row.what;
        EXPECT_LE(atOnce, row.most) << row.what;
        // The larger of the two is the limit because a single photo may exceed the budget by
        // itself. It then runs alone, and the product is just its own bytes.
        EXPECT_LE(std::size_t(atOnce) * BatchExportShare::bytes(row.photo),
                  std::max(BatchExportShare::kBudget, BatchExportShare::bytes(row.photo)))
            << row.what << ": what runs at once stays within the budget";
    }
    EXPECT_GT(BatchExportShare::bytes({k12MP, true, true}), BatchExportShare::kBudget)
        << "a 12 MP HEIF encoding holds more than the whole budget";
}

// Keeps the photos and the exports in two separate folders, so that the files a run leaves behind
// can be counted. Each test gets a fresh pair, which also starts the numbering of export names
// anew.
class BatchExportCopyTest : public ::testing::Test {
protected:
    // Writes one test photo and returns its path. The check is an expectation because the
    // assertion form returns nothing and cannot be used in a function with a result; after a
    // failed write the path is still returned.
    QString source(const QString& name, const std::function<bool(const QString&)>& write) const {
        const QString path = QDir(sources.path()).filePath(name);
        EXPECT_TRUE(write(path)) << qPrintable(name);
        return path;
    }
    // RGB32 gives four bytes to a pixel, the layout that bgra() wraps.
    static QImage picture(QSize size = {320, 240}) {
        return TestMedia::picture(size, Qt::darkCyan).convertToFormat(QImage::Format_RGB32);
    }
    // Borrows the image's pixels without copying, with the image's own row length as the stride.
    // The QImage must outlive the Mat, which is why callers hold it in a named local, and
    // constBits() does not detach, so the pixels are for reading only.
    static cv::Mat bgra(const QImage& image) {
        return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                       static_cast<size_t>(image.bytesPerLine()));
    }
    // Photos as the camera writes them: JPEG and HEIF labelled sRGB, nothing else beside the picture.
    QString jpeg(const QString& name, QSize size = {320, 240}) const {
        return source(name, [&](const QString& path) {
            const QImage image = picture(size);
            // The file closes when the lambda returns, so the photo is completely on disk before
            // its path is handed out.
            QFile file(path);
            return file.open(QIODevice::WriteOnly) &&
                   JpegEncoder::encode(bgra(image), file, JpegEncoder::kDefaultQuality).has_value();
        });
    }
    QString heif(const QString& name, QSize size = {320, 240}) const {
        return source(name, [&](const QString& path) {
            const QImage image = picture(size);
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && HeifEncoder::encode(bgra(image), file).has_value();
        });
    }
    BatchExport::Options into(Format format) const {
        BatchExport::Options options;
        options.format = format;
        options.destination = output.path();
        return options;
    }
    // The one file a run of `path` wrote; nothing else, hidden or not, is left in the folder.
    QString exportOne(const QString& path, const BatchExport::Options& options) const {
        // Counted before the run because a test may export several times into the same folder;
        // each run has to add exactly one file. Hidden files are included so that a temporary file
        // left behind is noticed.
        const QStringList before = QDir(output.path()).entryList(QDir::Files | QDir::Hidden);
        BatchExport batch;
        QFuture<QStringList> future = batch.run({GalleryItem{path, {}, false, 0}}, options);
        EXPECT_TRUE(spinUntil([&] { return future.isFinished(); }, std::chrono::seconds(60)));
        EXPECT_TRUE(batch.failures().isEmpty()) << qPrintable(batch.failures().join('\n'));
        // Asking a future for a result it does not have could block or fail, so a run without one
        // becomes an empty list and the size check below reports it. value(0) then yields an empty
        // path instead of reading past the end.
        const QStringList written = future.resultCount() > 0 ? future.result() : QStringList();
        EXPECT_EQ(written.size(), 1);
        EXPECT_EQ(QDir(output.path()).entryList(QDir::Files | QDir::Hidden).size(), before.size() + 1);
        return written.value(0);
    }
    static QByteArray bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir sources;
    QTemporaryDir output;
};

TEST_F(BatchExportCopyTest, AnUnchangedPhotoIsItsOwnBytesUnderTheNewName) {
    const QString plainJpeg = jpeg("plain.jpg");
    const QString plainHeif = heif("plain.heic");
    const struct {
        QString path;
        Format format;
        std::optional<double> limit;
        QString name;
    } table[] = {
        {plainJpeg, Format::keep, {}, "plain-export.jpg"},
        {plainJpeg, Format::jpeg, {}, "plain-export-2.jpg"},
        {plainJpeg, Format::keep, 320, "plain-export-3.jpg"},  // a limit it does not exceed changes nothing
        {plainHeif, Format::keep, {}, "plain-export.heic"},
        {plainHeif, Format::heif, 4000, "plain-export-2.heic"},
    };
    // The rows share one output folder and their order matters: each further JPEG finds the
    // earlier names taken and gets -2, then -3. The HEIF copies start again without a number
    // because their suffix differs. The limit of 320 equals the longer side, so it shows that only
    // a larger picture counts as exceeding it.
    for (const auto& row : table) {
        BatchExport::Options options = into(row.format);
        options.maxDimension = row.limit;
        const QString written = exportOne(row.path, options);
        EXPECT_EQ(QFileInfo(written).fileName(), row.name);
        EXPECT_EQ(bytes(written), bytes(row.path)) << qPrintable(row.name) << " is a byte-for-byte copy";
        EXPECT_TRUE(QFileInfo(written).permissions().testFlag(QFileDevice::ReadOwner));
    }
    // The copy of a HEIF is read by libheif's own tool as the same picture.
    QProcess info;
    info.start(QStringLiteral("heif-info"), {QDir(output.path()).filePath("plain-export.heic")});
    // Also false when the tool could not be started, so heif-info has to be installed where the
    // tests run.
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_EQ(info.exitCode(), 0);
    EXPECT_TRUE(info.readAllStandardOutput().contains("320x240"));
}

TEST_F(BatchExportCopyTest, APhotoThatChangesIsEncodedAgain) {
    const QString plainJpeg = jpeg("plain.jpg");
    const QString plainHeif = heif("plain.heic");
    // The tag's quarter turn exchanges the sides: the 240 by 320 picture has to come out as 320 by
    // 240, with the turn made in the pixels.
    const QString turned = source("turned.jpg", [](const QString& path) {
        return TestMedia::writeJpeg(path, picture(QSize(240, 320)).convertToFormat(QImage::Format_RGB32), 6);
    });  // stored lying down, with an Exif tag saying so
    // Without a colour profile: the export labels what it writes sRGB.
    const QString untagged =
        source("untagged.jpg", [](const QString& path) { return TestMedia::writeJpeg(path, picture()); });
    const QString commented = source("commented.jpg", [](const QString& path) {
        QImage image = picture();
        // With the sRGB profile in place the text is what sets this photo apart; without it, the
        // lack of a profile alone would cause the encoding.
        image.setColorSpace(QColorSpace(QColorSpace::SRgb));
        image.setText(QStringLiteral("Description"), QStringLiteral("a note the export does not carry"));
        return image.save(path, "JPEG", 92);
    });
    const QString png = source("drawn.png", [](const QString& path) { return picture().save(path, "PNG"); });
    // JPEG data under a HEIF name: the row expects the content to count, since copying it would
    // hand on the wrong suffix.
    const QString jpegNamedHeic = jpeg("mislabelled.heic");
    ImageAdjustments brighter;
    brighter.exposure = 0.5;

    const struct {
        const char* what;
        QString path;
        Format format;
        ImageAdjustments recipe;
        std::optional<double> limit;
        QSize size;  // of the picture written, upright
    } table[] = {
        {"a recipe", plainJpeg, Format::keep, brighter, {}, {320, 240}},
        {"a size limit it exceeds", plainJpeg, Format::keep, {}, 160, {160, 120}},
        {"JPEG written as HEIF", plainJpeg, Format::heif, {}, {}, {320, 240}},
        {"HEIF written as JPEG", plainHeif, Format::jpeg, {}, {}, {320, 240}},
        {"a recipe on a HEIF", plainHeif, Format::keep, brighter, {}, {320, 240}},
        {"an orientation tag", turned, Format::keep, {}, {}, {320, 240}},
        {"no colour profile", untagged, Format::keep, {}, {}, {320, 240}},
        {"a comment", commented, Format::keep, {}, {}, {320, 240}},
        {"PNG kept (written as JPEG)", png, Format::keep, {}, {}, {320, 240}},
        {"a JPEG named as HEIF", jpegNamedHeic, Format::keep, {}, {}, {320, 240}},
    };
    // Each row differs from a plain copy in one respect, so a failure names the condition that was
    // overlooked. The limit of 160 halves 320 by 240 to 160 by 120.
    for (const auto& row : table) {
        BatchExport::Options options = into(row.format);
        options.adjustments = row.recipe;
        options.maxDimension = row.limit;
        const QString written = exportOne(row.path, options);
        EXPECT_NE(bytes(written), bytes(row.path)) << row.what << ": encoded again";
        if (QFileInfo(written).suffix() == QLatin1String("jpg")) {
            QImageReader reader(written);
            // With automatic turning off, the size read below is the stored one. A picture left
            // lying down with its tag would otherwise look correct.
            reader.setAutoTransform(false);
            EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone) << row.what << ": upright, untagged";
            const QImage image = reader.read();
            EXPECT_EQ(image.size(), row.size) << row.what;
            EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::SRgb)) << row.what;
            EXPECT_FALSE(bytes(written).contains("a note the export does not carry")) << row.what;
        } else {
            // HEIF results are checked through heif-info, so this needs no HEIF plugin for Qt;
            // only the dimensions are compared here.
            QProcess info;
            info.start(QStringLiteral("heif-info"), {written});
            ASSERT_TRUE(info.waitForFinished(30000)) << row.what;
            EXPECT_EQ(info.exitCode(), 0) << row.what;
            EXPECT_TRUE(info.readAllStandardOutput().contains(
                QStringLiteral("%1x%2").arg(row.size.width()).arg(row.size.height()).toUtf8()))
                << row.what;
        }
    }
}

TEST_F(BatchExportCopyTest, SmallPhotosWrittenAsHeifConvertSeveralAtOnceAndABigOneAlone) {
    // Two limits meet in photosAtOnce(): the memory budget and a thread count between 1 and 4.
    // Expectations are written in terms of the latter so that they hold on a machine with a single
    // core, where even two small HEIF encodings cannot overlap.
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 4);
    const QString small = jpeg("small.jpg", k1080p);
    EXPECT_EQ(BatchExport::photosAtOnce(small, Format::heif), std::min(2, threads));
    EXPECT_EQ(BatchExport::photosAtOnce(small, Format::png), threads);
    const QString big = jpeg("big.jpg", k12MP);
    EXPECT_EQ(BatchExport::photosAtOnce(big, Format::heif), 1);
    // An unchanged photo is copied: it decodes nothing and waits for no room.
    EXPECT_EQ(BatchExport::photosAtOnce(big, Format::keep), threads);
    // Converting a 1080p HEIF to JPEG leaves room for at least four within the budget, so the
    // threads are the limit here.
    EXPECT_EQ(BatchExport::photosAtOnce(heif("small.heic", k1080p), Format::jpeg), threads);
}


// A photo rendered at full size is encoded with nothing of the render kept
// beside it but the picture: the stages' working buffers, which a 12 MP
// render leaves by the hundred megabytes in its thread's scratch pool, are
// gone when the encoder starts, for Save a Copy and for a batch export alike.
TEST_F(BatchExportCopyTest, TheEncoderStartsWithTheRendersBuffersLetGo) {
    ImageAdjustments recipe;
    recipe.exposure = 0.3F;
    recipe.sharpness = 0.4F;
    recipe.vignette = 0.5F;
    const QString path = jpeg("photo.jpg", {1200, 900});
    {
        // The recipe does keep buffers on its thread: the check below is not empty.
        const QImage image = picture({1200, 900});
        const cv::Mat rendered = recipe.apply(bgra(image));
        // The pool belongs to the calling thread. Finding buffers here proves that this recipe
        // leaves some, and clearing them lets the exports below start from zero.
        EXPECT_GT(Imaging::ScratchPool::local().count(), 0U);
        Imaging::ScratchPool::local().clear();
    }
    // Declared before the encoders because their wrappers hold a reference to it.
    std::vector<std::size_t> keptAtEncoding;
    StillEncoders encoders = StillEncoders::standard();
    const auto checking = [&keptAtEncoding](const StillEncoder& encoder) {
        // The original encoder is captured by value. The wrapper replaces the very member it was
        // made from, so a reference would end up calling itself without end. The count is taken
        // before the real encoder runs, on the thread that calls it.
        return [&keptAtEncoding, encoder](const cv::Mat& image, QIODevice& out) {
            keptAtEncoding.push_back(Imaging::ScratchPool::local().count());
            return encoder(image, out);
        };
    };
    // Both are wrapped because the two exports below use different formats: the first writes HEIF,
    // the second JPEG.
    encoders.heif = checking(encoders.heif);
    encoders.jpeg = checking(encoders.jpeg);

    const auto copy = ImageEditor::exportPhoto(path, recipe, PhotoFormat::heif, encoders);
    ASSERT_TRUE(copy.has_value()) << qPrintable(copy.error().errorDescription());
    BatchExport::Options options = into(Format::jpeg);
    // Needed for the check to mean anything: an unchanged JPEG exported as JPEG would be copied
    // and never reach an encoder.
    options.adjustments = recipe;
    ASSERT_TRUE(BatchExport::exportPhoto(path, options, encoders).has_value());
    // Two entries show that each export called its encoder once, and the zeros that no buffer was
    // held at that moment.
    EXPECT_EQ(keptAtEncoding, (std::vector<std::size_t>{0, 0})) << "Save a Copy, then a batch export";
}

}  // namespace
