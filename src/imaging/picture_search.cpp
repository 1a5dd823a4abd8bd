/*
 * Finds a picture inside a larger one by template matching in two passes. Both images shrunk to a
 * quarter give a rough place, then a search at full size covers only a small window around it. The
 * first pass just picks the place; the second one's difference decides between a rectangle and
 * nothing.
 */
#include "imaging/picture_search.h"

#include "imaging/codecs/bgra_image.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

constexpr int kCoarse = 4;
// Normalised squared difference below which a place counts as the picture.
constexpr double kMostDifference = 0.02;

cv::Mat grey(const QImage& image) {
    const QImage converted = image.convertToFormat(QImage::Format_Grayscale8);
    // The clone owns its pixels, so the result does not depend on `converted`, which ends here.
    return Codecs::constMatView(converted).clone();
}

// The best place of `picture` in `within` and its difference.
std::pair<cv::Point, double> best(const cv::Mat& within, const cv::Mat& picture) {
    cv::Mat scores;
    // Scores are differences, 0 for identical pixels, so the best place is the minimum.
    cv::matchTemplate(within, picture, scores, cv::TM_SQDIFF_NORMED);
    double least = 0;
    cv::Point at;
    cv::minMaxLoc(scores, &least, nullptr, &at, nullptr);
    return {at, least};
}

}  // namespace

namespace PictureSearch {

std::optional<QRect> find(const QImage& within, const QImage& picture) {
    if (within.isNull() || picture.isNull() || picture.width() > within.width() || picture.height() > within.height() ||
        picture.width() < 2 * kCoarse || picture.height() < 2 * kCoarse)
        return std::nullopt;
    const cv::Mat whole = grey(within);
    const cv::Mat sought = grey(picture);
    cv::Mat smallWhole;
    cv::Mat smallSought;
    cv::resize(whole, smallWhole, cv::Size(), 1.0 / kCoarse, 1.0 / kCoarse, cv::INTER_AREA);
    cv::resize(sought, smallSought, cv::Size(), 1.0 / kCoarse, 1.0 / kCoarse, cv::INTER_AREA);
    if (smallSought.cols > smallWhole.cols || smallSought.rows > smallWhole.rows) return std::nullopt;
    const cv::Point rough = best(smallWhole, smallSought).first * kCoarse;
    // At full size, a little around the rough place.
    const int left = std::max(0, rough.x - 2 * kCoarse);
    const int top = std::max(0, rough.y - 2 * kCoarse);
    // The window reaches 8 pixels past the picture on each side, cut at the image's edges: rough x
    // 100 and width 200 search columns 92 to 308, 17 places across.
    const int right = std::min(whole.cols, rough.x + sought.cols + 2 * kCoarse);
    const int bottom = std::min(whole.rows, rough.y + sought.rows + 2 * kCoarse);
    if (right - left < sought.cols || bottom - top < sought.rows) return std::nullopt;
    const auto [at, difference] = best(whole(cv::Rect(left, top, right - left, bottom - top)), sought);
    if (difference > kMostDifference) return std::nullopt;
    // The match counts from the window's corner, which is added back.
    return QRect(left + at.x, top + at.y, sought.cols, sought.rows);
}

}  // namespace PictureSearch
