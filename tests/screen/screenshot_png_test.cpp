// The screenshot's PNG holds exactly the grabbed pixels: RGB for a screen
// (no alpha channel to carry, so none is written) and RGB with alpha for a
// window that has one. The file is read back by another decoder (OpenCV's
// libpng reader) and its header by hand, so the test does not trust the
// library that wrote it.
#include "screen/screenshot.h"

#include <opencv2/imgcodecs.hpp>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// The colour type in the IHDR chunk, right after the signature: 2 RGB, 6 RGB with alpha.
int colourTypeOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray head = file.read(33);
    if (head.size() < 33 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR") return -1;
    return static_cast<uchar>(head[25]);
}

// A picture of noise and flat runs in every channel, alpha included when the
// format has one (premultiplied formats get premultiplied values).
QImage noisePicture(QImage::Format format, QSize size) {
    QImage picture(size, QImage::Format_ARGB32);
    std::mt19937 random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const uint32_t value = random();
            // Every fourth row a flat run, as on a real screen.
            line[x] = y % 4 == 0 ? (0x80000000u | (static_cast<uint32_t>(x / 16) * 0x010203u)) : value;
        }
    }
    return picture.convertToFormat(format);
}

TEST(ScreenshotPngTest, ThePngHoldsTheGrabbedPixelsExactlyWithAlphaOnlyWhenThePictureHasIt) {
    const struct {
        const char* what;
        QImage::Format format;
        int colourType;
    } cases[] = {
        {"a screen's grab (RGB32)", QImage::Format_RGB32, 2},
        {"a window with an alpha channel (premultiplied, as the server holds it)", QImage::Format_ARGB32_Premultiplied, 6},
        {"a picture with straight alpha", QImage::Format_ARGB32, 6},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDateTime takenAt(QDate(2026, 3, 4), QTime(10, 0));
    for (const auto& c : cases) {
        const QImage picture = noisePicture(c.format, QSize(333, 121));
        const auto written = Screenshot::writePng(picture, 1, folder.path(), takenAt);
        ASSERT_TRUE(written.has_value()) << c.what;
        EXPECT_EQ(colourTypeOf(*written), c.colourType) << c.what;

        const cv::Mat decoded = cv::imread(written->toStdString(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(decoded.cols, picture.width()) << c.what;
        ASSERT_EQ(decoded.rows, picture.height()) << c.what;
        ASSERT_EQ(decoded.channels(), c.colourType == 6 ? 4 : 3) << c.what;
        // What the file must hold: the picture's colours, and its alpha straight (not premultiplied).
        const QImage expected = picture.convertToFormat(QImage::Format_ARGB32);
        int wrong = 0;
        for (int y = 0; y < decoded.rows; ++y) {
            const auto* line = reinterpret_cast<const uint32_t*>(expected.constScanLine(y));
            const uchar* pixel = decoded.ptr<uchar>(y);
            for (int x = 0; x < decoded.cols; ++x, pixel += decoded.channels()) {
                const uint32_t argb = line[x];
                const bool same = pixel[0] == (argb & 0xff) && pixel[1] == ((argb >> 8) & 0xff) &&
                                  pixel[2] == ((argb >> 16) & 0xff) &&
                                  (decoded.channels() == 3 || pixel[3] == (argb >> 24));
                if (!same) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << c.what << ": pixels that differ from the grab";
        QFile::remove(*written);
    }
}

}  // namespace
