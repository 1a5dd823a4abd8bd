// A mirrored preview, reversed where the scaled picture lies, is exactly the
// unmirrored picture flipped left to right, at every kind of scaling the
// scaler does: none, a fraction, whole halvings after a fraction, and growing.
#include "camera_ui/viewfinder/preview_scaler.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

namespace {

TEST(MirroredPreviewTest, IsTheUnmirroredPictureFlipped) {
    cv::theRNG().state = 11;
    cv::Mat frame(270, 480, CV_8UC4);
    cv::randu(frame, 0, 256);
    const struct {
        const char* what;
        QSize view;
    } cases[] = {
        {"the frame's own size", {480, 270}},
        {"a fraction smaller, odd width", {371, 209}},
        {"halved after a fraction", {101, 57}},
        {"a single column", {1, 40}},
        {"grown", {997, 561}},
    };
    PreviewScaler scaler;
    for (const auto& c : cases) {
        PreviewPlacement placement = PreviewPlacement::of(frame.size(), PreviewGeometry{.pixels = c.view});
        const cv::Mat straight = scaler.place(frame, placement).clone();
        placement.mirrored = true;
        const cv::Mat mirrored = scaler.place(frame, placement);
        cv::Mat expected;
        cv::flip(straight, expected, 1);
        ASSERT_EQ(mirrored.size(), expected.size()) << c.what;
        EXPECT_EQ(cv::norm(mirrored, expected, cv::NORM_INF), 0) << c.what;
    }
}

}  // namespace
