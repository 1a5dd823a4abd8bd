// The effects that look the same at any smaller scale are drawn on the
// picture already scaled to the view, a fraction of the camera's pixels, and
// still show what the whole frame rendered at the camera's size shows.
#include "detailed_frame.h"

#include "camera_ui/viewfinder/preview_look.h"
#include "camera_ui/viewfinder/preview_scaler.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "core/look_catalogue.h"
#include "looks/render_pipeline.h"
#include "support/media/test_picture.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

PreviewLook lookOf(const char* filter, const QString& effect) {
    PreviewLook look;
    look.filterID = QString::fromLatin1(filter);
    look.effectID = effect;
    return look;
}

// What the preview showed when every such effect rendered the whole frame at
// the camera's size: the part shown cut out of it and scaled.
cv::Mat wholeFrameRendered(const cv::Mat& frame, const PreviewLook& look, const PreviewGeometry& geometry) {
    PreviewScaler scaler;
    const cv::Mat rendered = Looks::process(frame, look.context());
    PreviewPlacement placement = PreviewPlacement::of(frame.size(), geometry);
    placement.source = placement.sourceIn(rendered.size(), frame.size());
    return scaler.place(rendered, placement).clone();
}

struct Shown {
    cv::Mat picture;
    cv::Size rendered;  // the size of what the look was drawn on
};

Shown shownNow(const cv::Mat& frame, const PreviewLook& look, const PreviewGeometry& geometry) {
    PreviewScaler scaler;
    Shown shown;
    const Viewfinder::Renderer renderer = [&shown](const cv::Mat& pixels, const CaptureContext& context) {
        shown.rendered = pixels.size();
        return Looks::process(pixels, context);
    };
    const QImage image = Viewfinder::prepare(frame, look, geometry, &renderer, scaler).image;
    if (!image.isNull())
        shown.picture = cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                                std::size_t(image.bytesPerLine())).clone();
    return shown;
}

// Mean difference per colour channel.
double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat apart;
    cv::absdiff(a, b, apart);
    const cv::Scalar means = cv::mean(apart);
    return (means[0] + means[1] + means[2]) / 3;
}

// The same over blocks of 8 × 8 pixels, as the picture looks from a step
// back: a line a fraction of a pixel wider or beside where it was shows
// little here, a change of tone or of how much is outlined shows fully.
double lookDifference(const cv::Mat& a, const cv::Mat& b) {
    const cv::Size blocks(a.cols / 8, a.rows / 8);
    cv::Mat smallA, smallB;
    cv::resize(a, smallA, blocks, 0, 0, cv::INTER_AREA);
    cv::resize(b, smallB, blocks, 0, 0, cv::INTER_AREA);
    return meanDifference(smallA, smallB);
}

std::vector<QString> scaleFreeEffects() {
    std::vector<QString> ids;
    for (const CreativeEffect& effect : CreativeEffect::all())
        if (lookOf("none", effect.id).renderSize() == PreviewLook::RenderSize::viewWhenShrunk) ids.push_back(effect.id);
    return ids;
}

}  // namespace

TEST(PreviewLooksAtViewSizeTest, EffectsThatKeepTheirLookAreDrawnAtTheViewsSizeUnlessZoomedIn) {
    const cv::Mat frame = PreviewTest::detailedFrame();
    struct Case {
        const char* effect;
        PreviewGeometry geometry;
        cv::Size drawnOn;
    };
    const Case cases[] = {
        // The view shows the frame smaller: the look is drawn on the view's picture.
        {"comic", {QSize(1020, 853), 1, 1, false}, {1020, 853}},
        {"cartoon", {QSize(1600, 700), 2, 1, true}, {1600, 700}},
        {"bloom", {QSize(1020, 853), 1, 0.96, false}, {979, 819}},
        // Shown at half the camera's scale, as small a window as there is.
        {"sketch", {QSize(600, 504), 1, 1, false},
         PreviewPlacement::renderedAround(PreviewPlacement::of({1920, 1080}, {QSize(600, 504), 1, 1, false}).source,
                                          {1920, 1080}).size()},
        // Zoomed in past the camera's pixels: the part shown with its margin, at the camera's size.
        {"comic", {QSize(1020, 853), 1, 2, false},
         PreviewPlacement::renderedAround(PreviewPlacement::of({1920, 1080}, {QSize(1020, 853), 1, 2, false}).source,
                                          {1920, 1080}).size()},
        // Stripes a few camera pixels apart are never drawn at the view's size.
        {"crt", {QSize(1020, 853), 1, 1, false},
         PreviewPlacement::renderedAround(PreviewPlacement::of({1920, 1080}, {QSize(1020, 853), 1, 1, false}).source,
                                          {1920, 1080}).size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " at zoom " + std::to_string(c.geometry.zoom));
        const Shown shown = shownNow(frame, lookOf("none", QString::fromLatin1(c.effect)), c.geometry);
        ASSERT_FALSE(shown.picture.empty());
        EXPECT_EQ(shown.rendered, c.drawnOn);
    }
}

TEST(PreviewLooksAtViewSizeTest, EffectsDrawnAtTheViewsSizeLookAsTheyDoAtTheCamerasSize) {
    const std::vector<QString> effects = scaleFreeEffects();
    ASSERT_FALSE(effects.empty());
    struct Picture {
        const char* name;
        cv::Mat frame;
    };
    const Picture pictures[] = {
        {"shapes and lines", PreviewTest::detailedFrame()},
        {"a scene", LooksTest::testPicture({1920, 1080}, true)},
    };
    struct View {
        const char* name;
        PreviewGeometry geometry;
    };
    const View views[] = {
        {"a window's view", {QSize(1020, 853), 1, 1, false}},
        {"a tall view, barely shrunk", {QSize(905, 1029), 1, 1, false}},
        {"wide and mirrored, on a dense screen", {QSize(1600, 700), 2, 1, true}},
        {"the smallest view drawn at its size", {QSize(1000, 821), 1, 1, false}},
        {"the smallest window, drawn at the camera's size", {QSize(600, 504), 1, 1, false}},
    };
    for (const Picture& picture : pictures) {
        for (const QString& effect : effects) {
            for (const char* filter : {"none", "noir"}) {
                const PreviewLook look = lookOf(filter, effect);
                for (const View& view : views) {
                    SCOPED_TRACE(std::string(picture.name) + ": " + filter + " + " + effect.toStdString() + ", " +
                                 view.name);
                    const cv::Mat before = wholeFrameRendered(picture.frame, look, view.geometry);
                    const Shown now = shownNow(picture.frame, look, view.geometry);
                    ASSERT_EQ(now.picture.size(), before.size());
                    EXPECT_LE(meanDifference(before, now.picture), 3.0);
                    EXPECT_LE(lookDifference(before, now.picture), 2.0);
                }
            }
        }
    }
}
