// Comic's outlines, found sixteen pixels at a time and inked where they are,
// give the pixels of the straight per-pixel version at every size: widths
// that leave a partial group of sixteen, pictures a row or a column thin, and
// strokes that reach the picture's edges, where the edge pixels repeat outwards.
#include "imaging/image.h"
#include "imaging/stylize_filters.h"
#include "previous_looks.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace {

// Hard black and coloured strokes on white with some noise, so every
// strength of outline from none to full ink turns up.
cv::Mat strokes(cv::Size size) {
    cv::Mat picture(size, CV_8UC4, cv::Scalar(255, 255, 255, 255));
    cv::Mat noise(size, CV_8UC4);
    cv::randu(noise, 0, 40);
    picture -= noise;
    cv::line(picture, {0, 0}, {size.width - 1, size.height - 1}, cv::Scalar(0, 0, 0, 255), 2);
    cv::circle(picture, {size.width / 2, size.height / 2}, std::max(1, size.height / 3), cv::Scalar(30, 90, 220, 255), cv::FILLED);
    cv::line(picture, {size.width - 1, 0}, {0, size.height - 1}, cv::Scalar(200, 40, 10, 255), 1);
    return picture;
}

TEST(ComicOutlinesTest, MatchTheStraightVersionAtEverySize) {
    cv::theRNG().state = 7;
    const cv::Size sizes[] = {{1, 1}, {2, 3}, {1, 9}, {9, 1}, {15, 4}, {16, 16}, {17, 5}, {33, 40}, {64, 3}, {101, 77}};
    for (const cv::Size size : sizes) {
        const cv::Mat picture = strokes(size);
        const cv::Mat ours = Imaging::comicEffect(Imaging::Image(picture)).render();
        const cv::Mat straight = PreviousLooks::comic(picture);
        ASSERT_EQ(ours.size(), straight.size()) << size;
        EXPECT_EQ(cv::norm(ours, straight, cv::NORM_INF), 0) << size;
    }
}

}  // namespace
