// Movie thumbnails are cached no larger than photo ones, whatever the movie's size.
#include "library/thumbnail_cache.h"
#include "support/media/test_media.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct MovieSize {
    const char* name;
    QSize size;
    QSize thumbnail;
};

class MovieThumbnailBounds : public testing::TestWithParam<MovieSize> {};

TEST_P(MovieThumbnailBounds, AreThoseOfPhotos) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Orlune-1.mov"));
    ASSERT_TRUE(TestMedia::writeMovie(path, GetParam().size, 3));
    const QImage thumbnail = ThumbnailCache::load(path, true);
    EXPECT_EQ(thumbnail.size(), GetParam().thumbnail);
}

INSTANTIATE_TEST_SUITE_P(Durability, MovieThumbnailBounds,
                         testing::Values(MovieSize{"hd", QSize(1920, 1080), QSize(1024, 576)},
                                         MovieSize{"uhd", QSize(3840, 2160), QSize(1024, 576)},
                                         MovieSize{"small", QSize(640, 360), QSize(640, 360)}),
                         [](const testing::TestParamInfo<MovieSize>& info) { return info.param.name; });

}  // namespace
