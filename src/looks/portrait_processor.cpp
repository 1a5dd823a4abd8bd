#include "looks/portrait_processor.h"

#include "imaging/blur_filters.h"
#include "imaging/compositing.h"
#include "imaging/face_detector.h"
#include "imaging/scratch_pool.h"

#include <opencv2/imgproc.hpp>

#include <QLoggingCategory>

#include <algorithm>
#include <cstdint>

Q_LOGGING_CATEGORY(lcPortrait, "com.renholt.tamsel.portrait")

namespace PortraitProcessor {
namespace {

// The segmentation works on a small copy: its width and GrabCut rounds per quality.
constexpr std::uint64_t kSegmentationSeed = 0x5eed0f9a11ull;

struct Effort {
    int width;
    int iterations;
};

Effort effortOf(Quality quality) {
    switch (quality) {
    case Quality::fast: return {128, 1};
    case Quality::balanced: return {256, 2};
    case Quality::accurate: return {384, 4};
    }
    return {128, 1};
}

void mark(cv::Mat& mask, const cv::Rect2d& area, uchar label) {
    const cv::Rect pixels = cv::Rect(cv::Point(cvFloor(area.x), cvFloor(area.y)), cv::Point(cvCeil(area.br().x), cvCeil(area.br().y))) &
                            cv::Rect(0, 0, mask.cols, mask.rows);
    if (!pixels.empty()) mask(pixels).setTo(label);
}

// Seeds GrabCut with the head and shoulders under each face: the face and a
// strip of chest below it are certainly the person, a wider head-and-torso
// region probably is, everything else is background.
cv::Mat seedMask(cv::Size size, const std::vector<cv::Rect>& faces, double scale) {
    cv::Mat mask(size, CV_8UC1, cv::Scalar(cv::GC_BGD));
    for (const cv::Rect& face : faces) {
        const double x = face.x * scale, y = face.y * scale, w = face.width * scale, h = face.height * scale;
        const double bottom = size.height;
        mark(mask, {x - 0.3 * w, y - 0.45 * h, 1.6 * w, 1.75 * h}, cv::GC_PR_FGD);           // head and hair
        mark(mask, {x - 1.2 * w, y + 1.05 * h, 3.4 * w, bottom - (y + 1.05 * h)}, cv::GC_PR_FGD);  // shoulders down
        mark(mask, {x + 0.2 * w, y + 0.2 * h, 0.6 * w, 0.65 * h}, cv::GC_FGD);                // the face itself
        mark(mask, {x + 0.3 * w, y + h, 0.4 * w, std::min(1.5 * h, bottom - (y + h))}, cv::GC_FGD);  // neck and chest
    }
    return mask;
}

}  // namespace

float featherSigma(float radius) { return std::max(0.18f * radius, 1.5f); }

cv::Mat scaledToCover(const cv::Mat& mask, cv::Size size) {
    if (mask.size() == size) return mask;
    cv::Mat scaled;
    cv::resize(mask, scaled, size, 0, 0, cv::INTER_LINEAR);
    return scaled;
}

std::optional<cv::Mat> personMask(const cv::Mat& image, Quality quality) {
    if (image.empty() || image.type() != CV_8UC4) return std::nullopt;
    const std::vector<cv::Rect> faces = Imaging::detectFrontalFaces(image);
    if (faces.empty()) return std::nullopt;

    const Effort effort = effortOf(quality);
    const double scale = std::min(1.0, static_cast<double>(effort.width) / image.cols);
    cv::Mat small;
    cv::resize(image, small, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::cvtColor(small, small, cv::COLOR_BGRA2BGR);

    cv::Mat labels = seedMask(small.size(), faces, scale);
    // GrabCut seeds its colour models from the thread's random generator; a
    // fixed seed gives the same mask for the same picture on every thread and
    // every call, so movie frames do not flicker.
    cv::RNG& random = cv::theRNG();
    const std::uint64_t savedState = random.state;
    random.state = kSegmentationSeed;
    try {
        cv::Mat background, foreground;
        cv::grabCut(small, labels, cv::Rect(), background, foreground, effort.iterations, cv::GC_INIT_WITH_MASK);
    } catch (const cv::Exception& error) {
        // Too few background or person samples to model: the seed itself is the best guess.
        qCDebug(lcPortrait) << "segmentation fell back to the seed:" << error.what();
    }
    random.state = savedState;
    cv::Mat person = (labels == cv::GC_FGD) | (labels == cv::GC_PR_FGD);
    if (cv::countNonZero(person) == 0) return std::nullopt;
    return scaledToCover(person, image.size());
}

cv::Mat composite(const cv::Mat& image, const cv::Mat& mask, float radius) {
    if (image.empty() || image.type() != CV_8UC4 || mask.empty() || mask.type() != CV_8UC1) return image;
    const Imaging::Image input(image);
    const Imaging::Image background = Imaging::gaussianBlurClamped(input, radius);
    cv::Mat soft = Imaging::scratch(image.size(), CV_8UC1);
    const double sigma = featherSigma(radius);
    cv::GaussianBlur(scaledToCover(mask, image.size()), soft, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    return Imaging::blendWithMask(input, background, soft).render();
}

}  // namespace PortraitProcessor
