/*
 * Writes HEIF files to a temporary folder and tells from the size of the image read back whether
 * the embedded thumbnail or the whole picture was used. A table of requested sizes drives one
 * parameterised test. A separate test checks that a PNG and a missing path are not taken for HEIF
 * and read as null images.
 */
#include "imaging/codecs/heif_thumbnail_reader.h"
#include "support/media/test_media.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A 1280 × 960 photo, with or without a 320 × 240 embedded thumbnail.
struct HeifCase {
    const char* name;
    bool embedsThumbnail;
    // An empty initialiser gives an invalid QSize, which stands for no size asked.
    QSize shownAt;
    QSize read;  // the size read: 320 × 240 is the thumbnail, 1280 × 960 the whole picture
};

// GoogleTest finds this by argument lookup and prints the row's name when a case fails, instead of
// its raw bytes.
void PrintTo(const HeifCase& row, std::ostream* out) { *out << row.name; }

class HeifThumbnailPolicy : public ::testing::TestWithParam<HeifCase> {};

TEST_P(HeifThumbnailPolicy, ThumbnailWhenSharpEnoughElseTheWholePicture) {
    const HeifCase& row = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.heic"));
    // A thumbnail width of 0 writes the file without one.
    ASSERT_TRUE(TestMedia::writeHeif(path, TestMedia::picture(QSize(1280, 960), Qt::blue), row.embedsThumbnail ? 320 : 0));
    EXPECT_TRUE(HeifThumbnailReader::isHeif(path));
    EXPECT_EQ(HeifThumbnailReader::read(path, row.shownAt).size(), row.read);
}

// The larger of the two side ratios decides, up to and including 1.5: 200 × 300 needs max(200/320,
// 300/240) = 1.25 and takes the thumbnail, while 481 × 240 needs 481/320, just over 1.5, and takes
// the whole picture.
INSTANTIATE_TEST_SUITE_P(
    Table, HeifThumbnailPolicy,
    ::testing::Values(HeifCase{"any thumbnail when no size is asked", true, {}, {320, 240}},
                      HeifCase{"thumbnail at its own size", true, {320, 240}, {320, 240}},
                      HeifCase{"thumbnail scaled up half again", true, {480, 360}, {320, 240}},
                      HeifCase{"thumbnail filling a tall tile", true, {200, 300}, {320, 240}},
                      HeifCase{"whole picture past half again", true, {481, 240}, {1280, 960}},
                      HeifCase{"whole picture for a large view", true, {640, 480}, {1280, 960}},
                      HeifCase{"whole picture without a thumbnail", false, {}, {1280, 960}}));

TEST(HeifThumbnailReader, OtherFilesAreNotHeifAndGiveNothing) {
    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(TestMedia::picture(QSize(40, 30), Qt::red).save(png));
    EXPECT_FALSE(HeifThumbnailReader::isHeif(png));
    EXPECT_TRUE(HeifThumbnailReader::read(png).isNull());
    const QString missing = folder.filePath(QStringLiteral("missing.heic"));
    EXPECT_FALSE(HeifThumbnailReader::isHeif(missing));
    EXPECT_TRUE(HeifThumbnailReader::read(missing, QSize(100, 100)).isNull());
}

}  // namespace
