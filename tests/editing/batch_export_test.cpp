/*
 * Writes real photos and movies into a temporary source folder, exports them through BatchExport
 * into a second temporary folder, and judges the result by what lies there: names, leading bytes,
 * sizes, pixels and colour space. Most tests hand a list to run(), wait for its future in
 * finish(), and then read the counts and failure lines from the exporter, so those are looked at
 * only once the run is over. A few checks go round that path, calling exportPhoto() from several
 * threads or destroying the exporter while its future is still held. The last two tests need no
 * files and pin down the format table, its raw strings and the equality of Options.
 */
#include "editing/batch_export.h"

#include "support/media/test_media.h"
#include "support/spin_until.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace {

using Format = BatchExport::Format;

// Each test gets its own pair of folders, removed with the fixture. Sources and exports are kept
// apart, so outputFiles() can be compared with an exact list without the source photos showing up
// in it.
class BatchExportTest : public ::testing::Test {
protected:
    // A photo in the source folder: JPEG (with an orientation tag when asked),
    // HEIF or PNG by the extension.
    QString photo(const QString& name, QSize size = {320, 240}, int orientation = 0) const {
        const QString path = QDir(sources.path()).filePath(name);
        EXPECT_TRUE(TestMedia::writePhoto(path, size, orientation)) << qPrintable(name);
        return path;
    }
    static GalleryItem item(const QString& path, bool isVideo = false) { return {path, {}, isVideo, 0}; }
    QString video(const QString& name) const {
        const QString path = QDir(sources.path()).filePath(name);
        EXPECT_TRUE(TestMedia::writeMovie(path, QSize(64, 48), 3));
        return path;
    }
    // Only the format and destination are set. Tests that need a size limit or adjustments change
    // the returned copy, so everything else stays at the defaults of Options.
    BatchExport::Options into(Format format = Format::keep) const {
        BatchExport::Options options;
        options.format = format;
        options.destination = output.path();
        return options;
    }
    static QStringList finish(QFuture<QStringList> future) {
        EXPECT_TRUE(spinUntil([&] { return future.isFinished(); }, std::chrono::seconds(60)));
        return future.resultCount() > 0 ? future.result() : QStringList{QStringLiteral("no result")};
    }
    // Every file in the output folder, hidden ones included.
    QStringList outputFiles() const {
        // The list comes sorted by name, so expected lists are written in that order. Hidden files
        // are included because a temporary file left by an export has to make the comparison fail.
        return QDir(output.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // Twelve bytes are just enough for the longest check made here: the eight bytes of "ftypheic"
    // starting at offset 4. A file that cannot be opened gives an empty array, which matches no
    // signature.
    static QByteArray head(const QString& path, int bytes = 12) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
    }
    static QImage decoded(const QString& path) {
        QImageReader reader(path);
        // Pixels are wanted as they are stored. If the reader applied an orientation tag, an
        // export left on its side with a tag would look the same as one whose pixels were really
        // turned.
        reader.setAutoTransform(false);
        return reader.read();
    }

    QTemporaryDir sources;
    QTemporaryDir output;
};

TEST_F(BatchExportTest, CountsPhotosSkipsVideosAndPublishesProgressInOrder) {
    BatchExport batch;
    {
        // A run of videos alone still finishes with a result, an empty one. Its total is 0, so
        // progress has to be given as 0.0 and not as 0 divided by 0.
        const QList<GalleryItem> videos{item(video("a.mov"), true), item(video("b.mov"), true)};
        EXPECT_EQ(finish(batch.run(videos, into())), QStringList{});
        EXPECT_EQ(batch.total(), 0);
        EXPECT_EQ(batch.skipped(), 2);
        EXPECT_EQ(batch.progress(), 0.0);
        EXPECT_FALSE(batch.isRunning());
    }
    const QList<GalleryItem> mixed{item(photo("one.jpg")), item(video("c.mov"), true), item(photo("two.png")),
                                   item(video("d.mov"), true), item(photo("three.heic"))};
    // The spies are attached after the first run, so they hold only the signals of the mixed run.
    QSignalSpy completed(&batch, &BatchExport::completedChanged);
    QSignalSpy running(&batch, &BatchExport::isRunningChanged);
    QFuture<QStringList> future = batch.run(mixed, into());
    // Checked before anything waits on the future: the running state, the total and the skipped
    // count have to be right as soon as run() returns.
    EXPECT_TRUE(batch.isRunning());
    EXPECT_EQ(batch.total(), 3);
    EXPECT_EQ(batch.skipped(), 2);
    const QStringList written = finish(future);
    const QDir out(output.path());
    // The results keep the order of the list with the videos left out. Under keep, the PNG comes
    // out as a JPEG while the HEIC stays a HEIC.
    EXPECT_EQ(written, (QStringList{out.filePath("one-export.jpg"), out.filePath("two-export.jpg"),
                                    out.filePath("three-export.heic")}));
    ASSERT_EQ(completed.size(), 3) << "1, 2, 3 (it was 0 already)";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(completed.at(i).at(0).toInt(), i + 1);
    EXPECT_EQ(batch.progress(), 1.0);
    EXPECT_TRUE(batch.failures().isEmpty());
    EXPECT_FALSE(batch.isRunning());
    // One change when the run starts and one when it ends.
    EXPECT_EQ(running.size(), 2);
}

TEST_F(BatchExportTest, NamesCountUpAndNeverReplaceAFile) {
    const QString source = photo("a.jpg");
    BatchExport batch;
    QStringList names;
    // The same source goes three times into the same folder. The first export takes the plain
    // name, and each later one finds the earlier names taken and moves on to the next number,
    // starting at 2.
    for (int run = 0; run < 3; ++run)
        for (const QString& path : finish(batch.run({item(source)}, into()))) names.append(QFileInfo(path).fileName());
    EXPECT_EQ(names, (QStringList{"a-export.jpg", "a-export-2.jpg", "a-export-3.jpg"}));
}

TEST_F(BatchExportTest, EachFormatWritesItsKindOfFile) {
    const struct {
        const char* source;
        Format format;
        const char* written;
        QByteArray magic;
        // Where the signature starts in the file. JPEG and PNG begin with theirs; a HEIF file
        // begins with a four-byte box size, so "ftyp" and the brand follow at 4.
        int offset;
    } table[] = {
        {"a.png", Format::keep, "a-export.jpg", QByteArray("\xFF\xD8\xFF", 3), 0},
        {"B.HEIC", Format::keep, "B-export.heic", "ftypheic", 4},
        {"x.jpeg", Format::keep, "x-export.jpg", QByteArray("\xFF\xD8\xFF", 3), 0},
        {"c.jpg", Format::heif, "c-export.heic", "ftypheic", 4},
        {"d.heic", Format::jpeg, "d-export.jpg", QByteArray("\xFF\xD8\xFF", 3), 0},
        {"e.jpg", Format::png, "e-export.png", QByteArray("\x89PNG\r\n\x1a\n", 8), 0},
    };
    // The tool is optional. Without it the HEIC rows are still checked for their name and leading
    // bytes, and only the check of the picture's size is left out.
    const bool haveHeifInfo = !QStandardPaths::findExecutable(QStringLiteral("heif-info")).isEmpty();
    for (const auto& row : table) {
        BatchExport batch;
        // A new exporter for each row, so the failure lines printed by the assertion below belong
        // to this row alone.
        const QStringList written = finish(batch.run({item(photo(row.source))}, into(row.format)));
        ASSERT_EQ(written.size(), 1) << row.source << " " << qPrintable(batch.failures().join('\n'));
        EXPECT_EQ(QFileInfo(written.first()).fileName(), row.written);
        EXPECT_EQ(head(written.first()).mid(row.offset, row.magic.size()), row.magic) << row.source;
        if (QByteArray(row.written).endsWith(".heic")) {
            if (!haveHeifInfo) continue;
            QProcess info;
            info.start(QStringLiteral("heif-info"), {written.first()});
            ASSERT_TRUE(info.waitForFinished(30000));
            EXPECT_EQ(info.exitCode(), 0) << row.source << ": " << info.readAllStandardError().toStdString();
            EXPECT_TRUE(info.readAllStandardOutput().contains("320x240")) << row.source;
        } else {
            const QImage image = decoded(written.first());
            EXPECT_EQ(image.size(), QSize(320, 240)) << row.source;
            EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::SRgb)) << row.source << " decodes as sRGB";
        }
    }
}

TEST_F(BatchExportTest, ScalesDownToTheLimitButNeverUp) {
    // The limit applies to the longer side and the other side follows in proportion. With 2000,
    // 4000x3000 is halved to 2000x1500 and the upright 3000x4000 to 1500x2000, while 1200x900 is
    // already within it and keeps its size.
    const struct {
        QSize source;
        QSize written;
    } table[] = {{{4000, 3000}, {2000, 1500}}, {{1200, 900}, {1200, 900}}, {{3000, 4000}, {1500, 2000}}};
    for (const auto& row : table) {
        BatchExport::Options options = into(Format::jpeg);
        options.maxDimension = 2000;
        BatchExport batch;
        const QString name = QStringLiteral("%1x%2.jpg").arg(row.source.width()).arg(row.source.height());
        const QStringList written = finish(batch.run({item(photo(name, row.source))}, options));
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(QImageReader(written.first()).size(), row.written) << qPrintable(name);
    }
}

TEST_F(BatchExportTest, UnreadablePhotosFailOneLineEachAndTheRunGoesOn) {
    // This path is not written at all, while y.jpg below exists but holds plain text. Both have to
    // end in the same failure message.
    const QString missing = QDir(sources.path()).filePath("x.jpg");
    const QString text = QDir(sources.path()).filePath("y.jpg");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all\n");
    }
    QStringList logged;
    // Qt takes the message handler as a plain function pointer, so the lambda cannot capture the
    // local list. A static pointer can be used without a capture; it is set back to null below,
    // before the list it points to goes away.
    static QStringList* sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context,
                                                                const QString& message) {
        // Other categories are dropped, so unrelated Qt messages cannot disturb the exact
        // comparison of the log lines.
        if (sink && QByteArray(context.category) == "com.renholt.tamsel.batch") sink->append(message);
    });
    BatchExport batch;
    const QStringList written = finish(batch.run({item(missing), item(text), item(photo("z.jpg"))}, into()));
    // The earlier handler is put back before the checks, so they run with normal logging again.
    qInstallMessageHandler(previous);
    sink = nullptr;

    EXPECT_EQ(written, QStringList{QDir(output.path()).filePath("z-export.jpg")});
    EXPECT_EQ(batch.failures(), (QStringList{"x.jpg: The photo could not be read: The image could not be opened.",
                                             "y.jpg: The photo could not be read: The image could not be opened."}));
    // Failed photos count as completed too: two failures and one export make 3, so progress still
    // reaches the end.
    EXPECT_EQ(batch.completed(), 3);
    EXPECT_EQ(logged, (QStringList{"Batch export failed for x.jpg", "Batch export failed for y.jpg"}));
}

// A HEIC photo that cannot be decoded (its file cut short, or not a picture)
// fails as a photo, whichever format it is exported to and by whichever path.
TEST_F(BatchExportTest, AHeicPhotoThatCannotBeReadIsCalledAPhoto) {
    const QString whole = photo("whole.heic");
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // With more than 200 bytes, half the file is at least 100, so the 64-byte row is a shorter cut
    // than the half and both really lack part of the photo.
    ASSERT_GT(bytes.size(), 200);
    const struct {
        const char* name;
        QByteArray contents;
        Format format;
    } table[] = {
        {"cut.heic", bytes.left(bytes.size() / 2), Format::jpeg},
        {"cut.heic", bytes.left(bytes.size() / 2), Format::png},
        {"header.heic", bytes.left(64), Format::keep},
        {"text.heic", QByteArray("not a picture at all\n"), Format::jpeg},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.name) + " as " + BatchExport::toRaw(row.format).toStdString());
        const QString path = QDir(sources.path()).filePath(QString::fromUtf8(row.name));
        QFile file(path);
        // Two rows share the name cut.heic, so the file is written afresh for each row.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.contents);
        // Closing flushes the bytes to disk before the exporter opens the file by its path.
        file.close();
        BatchExport batch;
        EXPECT_TRUE(finish(batch.run({item(path)}, into(row.format))).isEmpty());
        EXPECT_EQ(batch.failures(), QStringList{QString::fromUtf8(row.name) +
                                                QStringLiteral(": The photo could not be read: The image could not be opened.")});
        // No row may write anything, so the folder, shared by all of them, has to be empty after
        // each one.
        EXPECT_EQ(outputFiles(), QStringList{});
    }
}

TEST_F(BatchExportTest, ASecondRunDuringARunGetsNothingAndChangesNothing) {
    BatchExport batch;
    QFuture<QStringList> first = batch.run({item(photo("a.jpg", {1600, 1200})), item(photo("b.jpg"))}, into());
    // Attached once the first run has set its counts, so a signal caught here could only come from
    // the second call.
    QSignalSpy totals(&batch, &BatchExport::totalChanged);
    QSignalSpy skips(&batch, &BatchExport::skippedChanged);
    QFuture<QStringList> second = batch.run({item(photo("c.jpg")), item(video("v.mov"), true)}, into());
    // The refused run is answered at once, with a finished future holding an empty list, so its
    // caller has nothing to wait for.
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(second.result(), QStringList{});
    // The refused list held one photo and one video. Had it been taken in, the total would now be
    // 1 and the skipped count 1.
    EXPECT_EQ(batch.total(), 2);
    EXPECT_EQ(batch.skipped(), 0);
    EXPECT_EQ(finish(first).size(), 2);
    EXPECT_TRUE(totals.isEmpty());
    EXPECT_TRUE(skips.isEmpty());
}

TEST_F(BatchExportTest, PngToPngKeepsEveryPixelAlphaIncluded) {
    QImage source(61, 37, QImage::Format_ARGB32);
    // Every channel follows a pattern of its own, so swapped channels or shifted rows would show.
    // The pixel at (10, 3), for instance, is red 70, green 33, blue 30 with alpha 145, and the
    // alpha runs through partly transparent values as well as 0.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba((x * 7) % 256, (y * 11) % 256, (x * y) % 256, (x * 13 + y * 5) % 256));
    const QString path = QDir(sources.path()).filePath("shot.png");
    ASSERT_TRUE(source.save(path, "PNG"));
    // The comparison is with the source as read back from its file, and both sides are brought to
    // ARGB32, so a different pixel layout in memory does not count as a difference.
    const QImage stored = decoded(path).convertToFormat(QImage::Format_ARGB32);
    BatchExport batch;
    const QStringList written = finish(batch.run({item(path)}, into(Format::png)));
    ASSERT_EQ(written.size(), 1);
    const QImage exported = decoded(written.first()).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(exported.size(), stored.size());
    // Differences are counted and checked once, so a broken export gives one number and not a
    // message for every pixel.
    int differing = 0;
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x) differing += stored.pixel(x, y) != exported.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(BatchExportTest, TransparentPixelsAreLaidOverWhiteInAJpeg) {
    QImage source(40, 40, QImage::Format_ARGB32);
    // The transparent pixels are black underneath. An encoder that simply dropped the alpha would
    // therefore write black, which the first check below tells from white.
    source.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 40; ++x) source.setPixel(x, y, qRgba(200, 30, 30, 255));
    const QString path = QDir(sources.path()).filePath("cut-out.png");
    ASSERT_TRUE(source.save(path, "PNG"));
    BatchExport batch;
    const QStringList written = finish(batch.run({item(path)}, into()));
    ASSERT_EQ(written.size(), 1);
    const QImage exported = decoded(written.first());
    // Both samples lie about 15 columns from the border at column 20, clear of the blur JPEG
    // compression leaves there. The thresholds are loose for the same reason: the colours come
    // back only approximately.
    EXPECT_GT(qGray(exported.pixel(5, 20)), 240) << "transparent became white, not black";
    EXPECT_GT(qRed(exported.pixel(35, 20)), 180) << "opaque pixels keep their colour";
}

TEST_F(BatchExportTest, PhotosAreReadUprightAndInSrgb) {
    // Stored on its side with a dark block in its top-left corner; orientation
    // 6 says to turn it a quarter clockwise, which puts the block top right.
    BatchExport batch;
    QStringList written = finish(batch.run({item(photo("side.jpg", {320, 240}, 6))}, into()));
    ASSERT_EQ(written.size(), 1);
    QImage upright = decoded(written.first());
    // The sides have changed places in the stored pixels. A quarter turn clockwise takes (x, y) to
    // (239 - y, x), so the sample at (230, 10) below comes from (10, 9) in the source, close to
    // its top-left corner.
    ASSERT_EQ(upright.size(), QSize(240, 320));
    EXPECT_LT(qGray(upright.pixel(230, 10)), 40) << "the block is top right";
    EXPECT_GT(qGray(upright.pixel(10, 10)), 40);

    // A picture in another colour space is converted, not just relabelled.
    QImage wide(64, 64, QImage::Format_RGB32);
    wide.fill(qRgb(200, 100, 50));
    // This only labels the picture; the numbers stay 200, 100, 50 and now mean Display P3 colours.
    wide.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const QString path = QDir(sources.path()).filePath("wide.png");
    ASSERT_TRUE(wide.save(path, "PNG"));
    // If the PNG had lost its profile, there would be nothing to convert and the checks below
    // would prove nothing.
    ASSERT_EQ(decoded(path).colorSpace(), QColorSpace(QColorSpace::DisplayP3)) << "the source carries its space";
    written = finish(batch.run({item(path)}, into(Format::png)));
    ASSERT_EQ(written.size(), 1);
    const QImage exported = decoded(written.first());
    EXPECT_EQ(exported.colorSpace(), QColorSpace(QColorSpace::SRgb));
    // Qt's own conversion gives the reference. The tolerance of 2 per channel leaves room for
    // rounding, and the last check rules out an export that kept the old numbers under an sRGB
    // label.
    const QRgb expected = wide.convertedToColorSpace(QColorSpace(QColorSpace::SRgb)).pixel(5, 5);
    const QRgb got = exported.pixel(5, 5);
    EXPECT_NEAR(qRed(got), qRed(expected), 2);
    EXPECT_NEAR(qGreen(got), qGreen(expected), 2);
    EXPECT_NEAR(qBlue(got), qBlue(expected), 2);
    EXPECT_NE(got, qRgb(200, 100, 50)) << "converted";
}

TEST_F(BatchExportTest, TwoExportersRacingForOneNameBothKeepTheirFile) {
    const QString source = photo("a.jpg");
    {
        BatchExport first, second;
        QFuture<QStringList> one = first.run({item(source)}, into());
        QFuture<QStringList> two = second.run({item(source)}, into());
        // value(0) gives an empty string when a run wrote nothing, so a failed export shows up as
        // a wrong name and not as an access past the end of the list.
        QStringList names{QFileInfo(finish(one).value(0)).fileName(), QFileInfo(finish(two).value(0)).fileName()};
        // Which exporter gets the plain name is not fixed, so the names are sorted.
        // "a-export-2.jpg" comes first because '-' sorts before '.'.
        names.sort();
        EXPECT_EQ(names, (QStringList{"a-export-2.jpg", "a-export.jpg"}));
    }
    // The same race on threads of their own, where the names are checked and
    // claimed at the same moment.
    constexpr int kWriters = 4;
    // No writer goes on until all four have arrived, so the exports begin as close together as
    // possible.
    std::latch start(kWriters);
    // Every slot starts as an error, so only a writer that really stored a path passes the check
    // below. Each thread writes to its own element and the vector is not resized, so no lock is
    // needed.
    std::vector<std::expected<QString, EditorError>> results(kWriters, std::unexpected(EditorError::unsupported({})));
    {
        // The inner scope matters: each jthread joins when the vector is destroyed, so all results
        // are complete before they are read.
        std::vector<std::jthread> writers;
        for (int i = 0; i < kWriters; ++i) {
            // The index is captured by value because the loop variable moves on while the thread
            // runs.
            writers.emplace_back([&, i] {
                start.arrive_and_wait();
                results[i] = BatchExport::exportPhoto(source, into(), StillEncoders::standard());
            });
        }
    }
    QStringList names;
    for (const auto& result : results) {
        ASSERT_TRUE(result.has_value()) << qPrintable(result.error().errorDescription());
        names.append(QFileInfo(*result).fileName());
        EXPECT_EQ(decoded(*result).size(), QSize(320, 240));
    }
    names.sort();
    // The two exporters above already hold the plain name and number 2, so the four writers share
    // 3 to 6, each number once. Six files in the folder then also mean that no temporary file was
    // left.
    EXPECT_EQ(names, (QStringList{"a-export-3.jpg", "a-export-4.jpg", "a-export-5.jpg", "a-export-6.jpg"}));
    EXPECT_EQ(outputFiles().size(), 6) << qPrintable(outputFiles().join(' '));
}

TEST_F(BatchExportTest, AWriteFailingHalfWayLeavesNoFileBehind) {
    StillEncoders encoders = StillEncoders::standard();
    encoders.jpeg = [](const cv::Mat&, QIODevice& out) -> std::expected<void, CodecError> {
        // Some bytes go out before the error, so there is a partly written file to be cleaned up.
        out.write(QByteArray(4096, '\xFF'));
        return std::unexpected(CodecError::encodingFailed(QStringLiteral("The disk went away.")));
    };
    BatchExport batch(encoders);
    // A recipe, so the JPEG is encoded again rather than copied.
    BatchExport::Options options = into(Format::keep);
    options.adjustments.exposure = 0.25F;
    const QStringList written = finish(batch.run({item(photo("a.jpg")), item(photo("b.png"))}, options));
    EXPECT_TRUE(written.isEmpty());
    // This has to be an assertion that stops the test, since first() below needs a list that is
    // not empty.
    ASSERT_EQ(batch.failures().size(), 2);
    EXPECT_EQ(batch.failures().first(), "a.jpg: The photo could not be written: The disk went away.");
    EXPECT_EQ(outputFiles(), QStringList{}) << "neither an export nor its temporary file";
}

TEST_F(BatchExportTest, AnEmptyResultIsAWriteFailure) {
    BatchExport::Options options = into();
    // The rectangle is given in fractions of the picture, and one starting at 3 lies wholly
    // outside the range 0 to 1, so no pixels are left to write.
    options.adjustments.crop = ImageAdjustments::UnitRect{3, 3, 1, 1};
    BatchExport batch;
    EXPECT_TRUE(finish(batch.run({item(photo("a.jpg"))}, options)).isEmpty());
    EXPECT_EQ(batch.failures(), QStringList{"a.jpg: The photo could not be written: The exported image was empty."});
    EXPECT_EQ(outputFiles(), QStringList{});
}

TEST_F(BatchExportTest, ARunOutlivesItsExporter) {
    QList<GalleryItem> items;
    for (int i = 0; i < 3; ++i) items.append(item(photo(QStringLiteral("p%1.jpg").arg(i), {1200, 900})));
    auto batch = std::make_unique<BatchExport>();
    QFuture<QStringList> future = batch->run(items, into());
    // The exporter is destroyed right after the run has begun. The future held by the caller must
    // still finish and deliver all three files, so the work may not depend on the exporter being
    // alive.
    batch.reset();
    EXPECT_EQ(finish(future).size(), 3);
    EXPECT_EQ(outputFiles(), (QStringList{"p0-export.jpg", "p1-export.jpg", "p2-export.jpg"}));
}

TEST(BatchExportFormat, EachChoiceWritesItsPhotoFormatAndKeepNoneOfItsOwn) {
    const struct {
        Format format;
        std::optional<PhotoFormat> written;
    } table[] = {
        {Format::keep, std::nullopt},
        {Format::heif, PhotoFormat::heif},
        {Format::jpeg, PhotoFormat::jpeg},
        {Format::png, PhotoFormat::png},
    };
    // A format added to allFormats() without a row here fails at this line.
    ASSERT_EQ(std::size(table), BatchExport::allFormats().size());
    for (const auto& row : table)
        EXPECT_EQ(BatchExport::photoFormat(row.format), row.written) << BatchExport::toRaw(row.format).toStdString();
}

TEST(BatchExportFormat, RawValuesRoundTrip) {
    QStringList raws;
    for (const Format format : BatchExport::allFormats()) {
        raws.append(BatchExport::toRaw(format));
        EXPECT_EQ(BatchExport::formatFromRaw(BatchExport::toRaw(format)), format);
    }
    // Fixes both the spelling and the order of allFormats(). The lookup is case-sensitive, so
    // "jpeg" finds nothing although "JPEG" does.
    EXPECT_EQ(raws, (QStringList{"Keep", "HEIF", "JPEG", "PNG"}));
    EXPECT_EQ(BatchExport::formatFromRaw(QStringLiteral("jpeg")), std::nullopt);
    BatchExport::Options a, b;
    EXPECT_EQ(a, b);
    b.adjustments.tint = 1;
    EXPECT_NE(a, b);
    // Back to equal first, so the size limit alone has to make the two differ, just as the tint
    // alone did above.
    b = a;
    b.maxDimension = 2000;
    EXPECT_NE(a, b);
}

}  // namespace
