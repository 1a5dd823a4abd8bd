// The preview of every look and effect shows the picture it showed when
// every effect that measures in pixels rendered the whole camera frame: the
// part shown, rendered alone, gives the same pixels within a small tolerance.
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

// A 1920 × 1080 frame with detail everywhere: smooth gradients, hard edges,
// thin lines and a little noise, as a camera's picture has.
cv::Mat detailedFrame() {
    cv::Mat frame(1080, 1920, CV_8UC4);
    for (int y = 0; y < frame.rows; ++y) {
        auto* row = frame.ptr<cv::Vec4b>(y);
        for (int x = 0; x < frame.cols; ++x)
            row[x] = cv::Vec4b(uchar(x * 255 / 1919), uchar(y * 255 / 1079), uchar((x + y) % 256), 255);
    }
    cv::RNG random(7);
    for (int i = 0; i < 160; ++i) {
        const cv::Point at(random.uniform(0, 1920), random.uniform(0, 1080));
        const cv::Scalar colour(random.uniform(0, 256), random.uniform(0, 256), random.uniform(0, 256), 255);
        if (i % 3 == 0) cv::circle(frame, at, random.uniform(8, 90), colour, cv::FILLED);
        else if (i % 3 == 1) cv::rectangle(frame, cv::Rect(at, cv::Size(random.uniform(10, 200), random.uniform(10, 200))), colour, cv::FILLED);
        else cv::line(frame, at, at + cv::Point(random.uniform(-300, 300), random.uniform(-300, 300)), colour, 2);
    }
    cv::Mat noise(frame.size(), CV_8UC4);
    random.fill(noise, cv::RNG::UNIFORM, 0, 6);
    cv::add(frame, noise, frame);
    // Opaque. Not Mat::forEach: its loop body is ours, handed to OpenCV's
    // workers where ThreadSanitizer cannot see the hand-off.
    const cv::Mat opaque(frame.size(), CV_8UC1, cv::Scalar(255));
    const int toAlpha[] = {0, 3};
    cv::mixChannels(&opaque, 1, &frame, 1, toAlpha, 1);
    return frame;
}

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
    const cv::Mat frame = detailedFrame();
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
