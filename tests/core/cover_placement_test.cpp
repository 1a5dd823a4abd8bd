#include "core/cover_placement.h"

#include <gtest/gtest.h>

namespace {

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

}  // namespace
