#include "looks/render_pipeline.h"

#include "imaging/color_filters.h"
#include "imaging/image.h"
#include "imaging/scratch_pool.h"
#include "looks/look_recipes.h"
#include "looks/night_mode.h"
#include "looks/portrait_processor.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcRender, "com.renholt.tamsel.render")

namespace {

constexpr double kZoomThreshold = 1.001;
constexpr double kAspectTolerance = 0.001;

// Mirroring and digital zoom in one resampling pass. The zoom shows the
// centred 1 ÷ zoom of the (mirrored) frame at the frame's size.
cv::Mat mirroredAndZoomed(const cv::Mat& frame, bool mirrored, double zoom) {
    const bool zooms = zoom > kZoomThreshold;
    if (!zooms) {
        if (!mirrored) return frame;
        cv::Mat flipped = Imaging::scratch(frame.size(), frame.type());
        cv::flip(frame, flipped, 1);
        return flipped;
    }
    // For every output pixel centre, the source position (pixel centres at i + 0.5).
    const double w = frame.cols, h = frame.rows;
    const double sx = mirrored ? -1.0 / zoom : 1.0 / zoom, sy = 1.0 / zoom;
    const double cx = mirrored ? w - w / 2.0 : w / 2.0;
    // source_i = cx + sx·(dst_i + 0.5 − w/2) − 0.5, and likewise for rows.
    const cv::Matx23d toSource(sx, 0, cx + sx * (0.5 - w / 2.0) - 0.5, 0, sy, h / 2.0 + sy * (0.5 - h / 2.0) - 0.5);
    cv::Mat out = Imaging::scratch(frame.size(), frame.type());
    cv::warpAffine(frame, out, toSource, frame.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    return out;
}

// The centred crop to a width-to-height ratio; nothing is scaled.
cv::Mat aspectCropped(const cv::Mat& image, const std::optional<double>& ratio) {
    if (!ratio || *ratio <= 0) return image;
    const double w = image.cols, h = image.rows;
    if (std::abs(w / h - *ratio) <= kAspectTolerance) return image;
    int width = image.cols, height = image.rows;
    if (*ratio < w / h) {
        width = std::clamp(static_cast<int>(std::lround(*ratio * h)), 1, image.cols);
    } else {
        height = std::clamp(static_cast<int>(std::lround(w / *ratio)), 1, image.rows);
    }
    return image(cv::Rect((image.cols - width) / 2, (image.rows - height) / 2, width, height));
}

cv::Mat renderFrame(const cv::Mat& frame, const CaptureContext& context) {
    cv::Mat pixels = mirroredAndZoomed(frame, context.mirrored, context.zoom);
    pixels = aspectCropped(pixels, context.aspectRatio);

    Imaging::Image image(pixels);
    if (context.exposureBias != 0) image = Imaging::exposureAdjust(image, static_cast<float>(context.exposureBias));
    if (context.nightStrength > 0) image = NightMode::apply(image, context.nightStrength);
    if (context.portraitBlur > 0) {
        const cv::Mat current = image.render();
        const std::optional<cv::Mat> mask = PortraitProcessor::personMask(current, PortraitProcessor::Quality::fast);
        image = Imaging::Image(mask ? PortraitProcessor::composite(current, *mask, context.portraitBlur) : current);
    }
    image = Looks::apply(PhotographicStyle::style(context.styleID), image);
    if (context.filterID != QLatin1String("none")) image = Looks::apply(FilterPreset{context.filterID, {}}, image);
    const CreativeEffect& effect = CreativeEffect::effect(context.effectID);
    if (effect.id != QLatin1String("none")) image = Looks::apply(effect, image);

    cv::Mat out = image.render();
    // Writers expect whole rows; an aspect crop alone leaves a view into the frame.
    if (!out.isContinuous()) {
        cv::Mat whole = Imaging::scratch(out.size(), out.type());
        out.copyTo(whole);
        out = whole;
    }
    return out;
}

}  // namespace

cv::Mat Looks::process(const cv::Mat& frame, const CaptureContext& context) {
    if (frame.empty() || frame.type() != CV_8UC4) return frame;
    try {
        return renderFrame(frame, context);
    } catch (const cv::Exception& error) {
        // The pipeline never fails: a frame that cannot be rendered passes through.
        qCWarning(lcRender) << "frame passed through unrendered:" << error.what();
        return frame;
    }
}
