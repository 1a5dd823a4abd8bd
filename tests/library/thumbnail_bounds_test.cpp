// Movie thumbnails are cached no larger than photo ones, whatever the movie's
// size, and no larger than the side asked for (the gallery's largest tile).
#include "library/thumbnail_cache.h"
#include "support/media/test_media.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct MovieSize {
    const char* name;
    QSize size;
    int side;  // the photo bound: the default loader
    // The aspect ratio is kept: 1920x1080 held to 1024 gives 1080 * 1024 / 1920 = 576, and held to
    // 640 gives 360.
    QSize thumbnail;
};

class MovieThumbnailBounds : public testing::TestWithParam<MovieSize> {};

TEST_P(MovieThumbnailBounds, StayWithinTheirBound) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Orlune-1.mov"));
    ASSERT_TRUE(TestMedia::writeMovie(path, GetParam().size, 3));
    const int side = GetParam().side;
    // A side equal to kPhotoMaxSide takes the plain load, another side a loader built for it, so
    // one table covers both ways in.
    const QImage thumbnail = side == ThumbnailCache::kPhotoMaxSide
                                 ? ThumbnailCache::load(path, true)
                                 : ThumbnailCache::loaderWithMovieSide(side)(path, true);
    EXPECT_EQ(thumbnail.size(), GetParam().thumbnail);
}

// The small row shows that a movie under the bound is not enlarged. The last row asks for 4000 and
// still expects 1024, so a larger side cannot lift the photo bound. The lambda makes each name
// part of a test name, where gtest accepts no spaces or punctuation, hence the underscores.
INSTANTIATE_TEST_SUITE_P(Durability, MovieThumbnailBounds,
                         testing::Values(MovieSize{"hd", QSize(1920, 1080), 1024, QSize(1024, 576)},
                                         MovieSize{"uhd", QSize(3840, 2160), 1024, QSize(1024, 576)},
                                         MovieSize{"small", QSize(640, 360), 1024, QSize(640, 360)},
                                         MovieSize{"hd_to_tile", QSize(1920, 1080), 640, QSize(640, 360)},
                                         MovieSize{"uhd_to_tile", QSize(3840, 2160), 640, QSize(640, 360)},
                                         MovieSize{"past_the_photo_bound", QSize(3840, 2160), 4000,
                                                   QSize(1024, 576)}),
                         [](const testing::TestParamInfo<MovieSize>& info) { return info.param.name; });

}  // namespace
