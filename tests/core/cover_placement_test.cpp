/*
 * Tests how a picture is made to fill a frame without distortion, first as plain geometry and then
 * in pixels. coverRect is checked against rectangles worked out by hand. coverCrop is given a
 * picture of coloured bands, and three sampled pixels tell which part survived the cut.
 */
#include "core/cover_placement.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The scale is the larger of the two side ratios, and the overflow is split evenly. For 40 x 10 in
// 100 x 50 the ratios are 2.5 and 5, so the picture becomes 200 x 50 and starts at (100 - 200) / 2
// = -50. An empty picture or frame has no usable ratio and gives a rectangle of no size at the
// frame's centre.
TEST(CoverPlacement, CoversTheFrameCentredAtThePicturesProportions) {
    const struct {
        const char* name;
        QSizeF picture;
        QRectF frame;
        QRectF placed;
    } table[] = {
        {"wider picture: cut left and right", {200, 100}, {0, 0, 100, 100}, {-50, 0, 200, 100}},
        {"taller picture: cut top and bottom", {100, 400}, {0, 0, 100, 100}, {0, -150, 100, 400}},
        {"equal aspect: exactly the frame", {50, 25}, {10, 20, 200, 100}, {10, 20, 200, 100}},
        {"small picture is scaled up", {40, 10}, {0, 0, 100, 50}, {-50, 0, 200, 50}},
        {"frame around the origin", {100, 100}, {-50, -25, 100, 50}, {-50, -50, 100, 100}},
        {"fractional frame", {4, 3}, {0.5, 0.5, 3, 3}, {0, 0.5, 4, 3}},
        {"empty picture: nothing, at the centre", {0, 100}, {0, 0, 100, 100}, {50, 50, 0, 0}},
        {"empty frame: nothing, at its centre", {100, 100}, {10, 10, 0, 50}, {10, 35, 0, 0}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const QRectF placed = coverRect(row.picture, row.frame);
        EXPECT_DOUBLE_EQ(placed.x(), row.placed.x());
        EXPECT_DOUBLE_EQ(placed.y(), row.placed.y());
        EXPECT_DOUBLE_EQ(placed.width(), row.placed.width());
        EXPECT_DOUBLE_EQ(placed.height(), row.placed.height());
    }
}

// A picture of three equal bands across its long side (red, green, blue),
// so that what a crop keeps shows which part of it was kept.
QImage bands(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    const bool across = size.width() >= size.height();
    const int side = across ? size.width() : size.height();
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        // Both edges come from the same formula, so neighbouring bands meet without a gap even if
        // the side does not divide by three: 100 gives edges at 0, 33, 66 and 100.
        const int from = side * i / 3;
        const int to = side * (i + 1) / 3;
        painter.fillRect(across ? QRect(from, 0, to - from, size.height()) : QRect(0, from, size.width(), to - from),
                         colours[i]);
    }
    return picture;
}

// Take 300 x 100 into 600 x 100: the scale is 2, giving 600 x 200, and only height is cut, so all
// three bands stay. Into 100 x 100 the scale is 1 and columns 100 to 199 remain, which are exactly
// the green band.
TEST(CoverPlacement, ACoverCropKeepsTheMiddleAtTheSizeAsked) {
    const struct {
        const char* name;
        QSize picture;
        QSize size;
        QColor left;  // a sixth in from the leading edge, clear of the smoothing at a band's end
        QColor middle;
        QColor right;  // a sixth in from the trailing edge
    } table[] = {
        {"wide into square: the middle band fills it", {300, 100}, {100, 100}, Qt::green, Qt::green, Qt::green},
        {"tall into square: the middle band fills it", {100, 300}, {50, 50}, Qt::green, Qt::green, Qt::green},
        {"same proportions: all of it, scaled down", {300, 100}, {150, 50}, Qt::red, Qt::green, Qt::blue},
        {"scaled up to cover", {30, 10}, {60, 60}, Qt::green, Qt::green, Qt::green},
        {"wider still: the middle of the bands", {300, 100}, {600, 100}, Qt::red, Qt::green, Qt::blue},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const QImage cut = coverCrop(bands(row.picture), row.size);
        // The size must be right before pixels are read, since the sample positions are computed
        // from the size asked for.
        ASSERT_EQ(cut.size(), row.size);
        const int y = row.size.height() / 2;
        // At a width of 150 the samples lie at 25, 75 and 124, each in the middle of a 50 pixel
        // band.
        const int sixth = row.size.width() / 6;
        EXPECT_EQ(QColor(cut.pixel(sixth, y)), row.left);
        EXPECT_EQ(QColor(cut.pixel(row.size.width() / 2, y)), row.middle);
        EXPECT_EQ(QColor(cut.pixel(row.size.width() - 1 - sixth, y)), row.right);
    }
    // A null picture or a size without area gives a null image.
    EXPECT_TRUE(coverCrop(QImage(), QSize(10, 10)).isNull());
    EXPECT_TRUE(coverCrop(bands({30, 10}), QSize(0, 10)).isNull());
}

}  // namespace
