/*
 * The tests compare how sharp the background of a stored photo is with the picture the camera was
 * shown. SetUp writes that picture to a file, the camera plays the file as a live stream, and
 * photoSharpness() takes a photo and measures the same strip that is measured in the original. A
 * portrait must lose most of that sharpness and a plain photo must keep most of it.
 */
#include "coordinator_fixture.h"

#include "support/media/test_picture.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>

namespace {

// The camera shows a still picture of a person in front of sharp coloured
// patches, so a portrait photo's background blur can be measured.
class PortraitTest : public CoordinatorFixture {
protected:
    // The picture and its path come before the base SetUp, because cameraDescription() puts
    // scenePath into the camera's source and must not be asked while it is empty.
    void SetUp() override {
        scene = LooksTest::testPicture(cv::Size(1280, 720), true);
        cv::Mat bgr;
        cv::cvtColor(scene, bgr, cv::COLOR_BGRA2BGR);
        scenePath = QDir::home().filePath(QStringLiteral("scene.png"));
        ASSERT_TRUE(cv::imwrite(scenePath.toStdString(), bgr));
        CoordinatorFixture::SetUp();
        makeCoordinator();
    }

    QString cameraDescription() const override {
        // The file holds a single frame; imagefreeze repeats it as a live stream, so the camera
        // keeps delivering.
        return QStringLiteral("filesrc location=\"%1\" ! pngdec ! imagefreeze is-live=true ! videoconvert ! videoscale ! videorate")
            .arg(scenePath);
    }

    // How sharp the row of coloured patches near the bottom is.
    static double patchSharpness(const cv::Mat& picture) {
        cv::Mat grey;
        // The scene has four channels while a photo read back as colour has three, and both pass
        // through here.
        cv::cvtColor(picture, grey, picture.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
        cv::Mat edges;
        // The strip spans x 20 to 720 and y 540 to 660. Edge values can be negative, so they are
        // kept as signed floating point.
        cv::Laplacian(grey(cv::Rect(20, 540, 700, 120)), edges, CV_64F);
        cv::Scalar mean;
        cv::Scalar deviation;
        cv::meanStdDev(edges, mean, deviation);
        // The variance of the edge values: sharp borders spread them widely, blur draws them
        // towards zero.
        return deviation[0] * deviation[0];
    }

    // Gives -1 when no usable photo came, so callers first assert a value above 0; otherwise a
    // failed capture would pass as a well blurred one.
    double photoSharpness() {
        // PNG is lossless, so the encoder adds no softness of its own to the measurement.
        state->setFormat(PhotoFormat::png);
        // The scene's own 16:9 shape, so the photo lines up with it.
        state->setAspect(OrluneState::Aspect::sixteenNine);
        coordinator->trigger();
        if (!waitForStoredCapture(std::chrono::seconds(20))) return -1;
        const cv::Mat photo = cv::imread(coordinator->lastAsset()->url.toStdString(), cv::IMREAD_COLOR);
        // The strip is given in fixed pixels and only covers the same patches when both pictures
        // have the same size.
        if (photo.size() != scene.size()) return -1;
        return patchSharpness(photo);
    }

    cv::Mat scene;
    QString scenePath;
};

TEST_F(PortraitTest, APortraitPhotoIsBackgroundBlurredEvenWithDepthOff) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::portrait);
    state->setDepthEnabled(false);
    state->setPortraitBlur(12);

    const double sharpness = photoSharpness();
    ASSERT_GT(sharpness, 0);
    // If the scene measures 1000, the portrait must come out under 300. The plain photo below must
    // exceed 700, so no single result satisfies both tests.
    EXPECT_LT(sharpness, 0.3 * patchSharpness(scene));
}

TEST_F(PortraitTest, APlainPhotoKeepsTheBackgroundSharp) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::photo);
    // The blur strength is set here too, to show that the mode decides and not a leftover portrait
    // setting.
    state->setPortraitBlur(12);

    const double sharpness = photoSharpness();
    ASSERT_GT(sharpness, 0);
    EXPECT_GT(sharpness, 0.7 * patchSharpness(scene));
}

}  // namespace
