/*
 * Clones a view or a picture with gaps between its rows; a whole continuous one shares its pixels
 * with the result.
 */
#include "looks/normalise.h"

cv::Mat Looks::normalise(const cv::Mat& image) {
    if (image.empty()) return {};
    if (!image.isSubmatrix() && image.isContinuous()) return image;
    return image.clone();
}
