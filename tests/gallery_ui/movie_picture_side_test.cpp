// A movie's cached picture is as large as the grid's widest tile needs and no
// larger: a full HD screen does not keep pictures sized for a 4K one.
#include "gallery_ui/capture_shelf_view.h"
#include "library/thumbnail_cache.h"

#include <gtest/gtest.h>

namespace {

TEST(MoviePictureSide, FillsTheWidestTileOfTheWidestScreen) {
    const struct {
        const char* name;
        QList<int> screenWidths;
        int side;
    } rows[] = {
        {"no screen known", {}, ThumbnailCache::kPhotoMaxSide},
        // Four columns 12 px apart: a tile (1920 − 36) / 4 = 471 px wide, its 16:9 picture 628 × 353.
        {"full HD", {1920}, 628},
        {"full HD beside a laptop", {1366, 1920}, 628},
        {"4K, held to the photo bound", {3840}, ThumbnailCache::kPhotoMaxSide},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CaptureShelfView::largestMoviePictureSide(row.screenWidths), row.side) << row.name;
    }
}

}  // namespace
