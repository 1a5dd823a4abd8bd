/*
 * Checks that reading a second photo leaves an earlier result untouched, with and without a shared
 * buffer, and that transparency is blended over white. Results are compared with deep copies or
 * fixed values, because a returned picture can share its pixels with other objects.
 */
#include "editing/photo_reader.h"

#include "support/media/test_media.h"

#include <opencv2/core.hpp>

#include <QDir>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

TEST(PhotoReader, APictureReadEarlierKeepsItsPixelsWhateverTheBuffer) {
    QTemporaryDir folder;
    const QString red = folder.filePath(QStringLiteral("red.png")), blue = folder.filePath(QStringLiteral("blue.png"));
    ASSERT_TRUE(TestMedia::picture({64, 48}, Qt::red).save(red));
    ASSERT_TRUE(TestMedia::picture({64, 48}, Qt::blue).save(blue));
    // Fresh memory for each, then one buffer for both.
    QImage buffer;
    // The second reader captures the buffer by reference, so its red and blue reads go through the
    // same memory.
    const auto readers = {std::function([](const QString& path) { return PhotoReader::readUpright(path); }),
                          std::function([&](const QString& path) { return PhotoReader::readUpright(path, buffer); })};
    for (const auto& read : readers) {
        const auto first = read(red);
        ASSERT_TRUE(first);
        // A plain QImage assignment would share pixels with the first picture and could hide an
        // overwrite; copy() has its own.
        const QImage kept = first->copy();
        const auto second = read(blue);
        ASSERT_TRUE(second);
        EXPECT_EQ(*first, kept) << "the second read wrote into the first picture";
        EXPECT_NE(*second, kept);
    }
    const auto missing = PhotoReader::readUpright(folder.filePath(QStringLiteral("none.png")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              EditorError::readFailed(QStringLiteral("The image could not be opened."), EditorError::Subject::photo));
}

TEST(PhotoReader, OverWhiteBlendsByAlphaAndLeavesOpaquePicturesAlone) {
    const cv::Mat opaque(4, 4, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    EXPECT_EQ(PhotoReader::overWhite(opaque).data, opaque.data) << "nothing to lay over white";
    const struct {
        cv::Vec4b in;
        cv::Vec4b out;
    } table[] = {
        {{0, 0, 0, 0}, {255, 255, 255, 255}},
        {{200, 30, 30, 0}, {255, 255, 255, 255}},
        {{0, 0, 0, 128}, {127, 127, 127, 255}},
        {{200, 30, 30, 255}, {200, 30, 30, 255}},
    };
    for (const auto& row : table) {
        // Assigning a cv::Mat shares its pixels, so without the clone the write below would also
        // change the opaque reference.
        cv::Mat picture = opaque.clone();
        picture.at<cv::Vec4b>(1, 1) = row.in;
        const cv::Mat out = PhotoReader::overWhite(picture);
        // Black at alpha 128 leaves 255 − 128 = 127 parts of white, hence 127 per colour, and the
        // result is opaque.
        EXPECT_EQ(out.at<cv::Vec4b>(1, 1), row.out) << cv::Mat(row.in);
        EXPECT_EQ(out.at<cv::Vec4b>(0, 0), opaque.at<cv::Vec4b>(0, 0));
    }
}

}  // namespace
