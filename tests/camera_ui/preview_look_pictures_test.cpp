// The preview of every look and effect shows the picture it showed when
// every effect that measures in pixels rendered the whole camera frame: the
// part shown, rendered alone, gives the same pixels within a small tolerance.
#include "detailed_frame.h"

#include "camera_ui/viewfinder/preview_look.h"
#include "camera_ui/viewfinder/preview_scaler.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "core/look_catalogue.h"
#include "looks/render_pipeline.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// What the preview showed before: the whole frame rendered at the camera's
// size, the part shown then cut out of it and scaled.
cv::Mat wholeFrameRendered(const cv::Mat& frame, const PreviewLook& look, const PreviewGeometry& geometry) {
    PreviewScaler scaler;
    const cv::Mat rendered = Looks::process(frame, look.context());
    PreviewPlacement placement = PreviewPlacement::of(frame.size(), geometry);
    placement.source = placement.sourceIn(rendered.size(), frame.size());
    return scaler.place(rendered, placement).clone();
}

cv::Mat shownNow(const cv::Mat& frame, const PreviewLook& look, const PreviewGeometry& geometry) {
    PreviewScaler scaler;
    const Viewfinder::Renderer renderer = &Looks::process;
    const QImage image = Viewfinder::prepare(frame, look, geometry, &renderer, scaler).image;
    if (image.isNull()) return {};
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   std::size_t(image.bytesPerLine())).clone();
}

struct Difference {
    double mean = 0;         // per channel, over the picture
    double farOff = 0;       // share of channel values more than 24 apart
};

Difference differenceOf(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat apart;
    cv::absdiff(a, b, apart);
    cv::Mat colour;
    cv::cvtColor(apart, colour, cv::COLOR_BGRA2BGR);
    const cv::Scalar means = cv::mean(colour);
    Difference d;
    d.mean = (means[0] + means[1] + means[2]) / 3;
    cv::Mat far = colour.reshape(1) > 24;
    d.farOff = double(cv::countNonZero(far)) / double(far.total());
    return d;
}

}  // namespace

TEST(PreviewLookPicturesTest, EveryLookAndEffectShowsThePictureOfTheWholeFrame) {
    const cv::Mat frame = PreviewTest::detailedFrame();
    struct View {
        const char* name;
        PreviewGeometry geometry;
    };
    const View views[] = {
        {"a window's view", {QSize(1020, 853), 1, 1, false}},
        {"mirrored and zoomed in", {QSize(1020, 853), 1, 2, true}},
        {"wide, on a dense screen", {QSize(1600, 700), 2, 1, false}},
    };
    std::vector<PreviewLook> looks;
    for (const CreativeEffect& effect : CreativeEffect::all()) {
        PreviewLook look;
        look.effectID = effect.id;
        looks.push_back(look);
        look.filterID = QStringLiteral("noir");
        looks.push_back(look);
    }
    PreviewLook styled;
    styled.effectID = QStringLiteral("comic");
    styled.styleID = QStringLiteral("vibrant");
    styled.exposure = 0.5;
    looks.push_back(styled);
    PreviewLook unknown;
    unknown.effectID = QStringLiteral("notAnEffect");
    unknown.filterID = QStringLiteral("noir");
    looks.push_back(unknown);
    for (const PreviewLook& look : looks) {
        // The other effects are rendered at the view's size, as they were.
        if (look.renderSize() != PreviewLook::RenderSize::shownPartAtCameraSize) continue;
        for (const View& view : views) {
            SCOPED_TRACE(look.filterID.toStdString() + " + " + look.effectID.toStdString() + ", " + view.name);
            const cv::Mat before = wholeFrameRendered(frame, look, view.geometry);
            const cv::Mat now = shownNow(frame, look, view.geometry);
            ASSERT_FALSE(now.empty());
            ASSERT_EQ(now.size(), before.size());
            const Difference d = differenceOf(before, now);
            EXPECT_LE(d.mean, 0.25) << "mean difference";
            EXPECT_LE(d.farOff, 0.001) << "share far off";
        }
    }
}
