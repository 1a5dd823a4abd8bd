// Each row: a test camera of one size, the aspect chosen, and the size the
// stored photo must have, the largest rectangle of that aspect that fits in
// the camera's frame, at the camera's own pixels (a 1280x720 camera gives
// 960x720 at 4:3). The size is read back from the written file by the HEIF
// decoder.
#include "coordinator_fixture.h"

#include "imaging/codecs/heif_reader.h"

#include <QSize>

#include <ostream>
#include <string>

namespace {

struct AspectPhotoCase {
    const char* name;
    QSize camera;
    OrluneState::Aspect aspect;
    QSize photo;
};

void PrintTo(const AspectPhotoCase& shot, std::ostream* out) { *out << shot.name; }

class AspectPhoto : public CoordinatorFixture, public ::testing::WithParamInterface<AspectPhotoCase> {
protected:
    QString cameraDescription() const override {
        return QStringLiteral("videotestsrc is-live=true pattern=ball ! capsfilter "
                              "caps=video/x-raw,width=%1,height=%2,framerate=30/1")
            .arg(GetParam().camera.width())
            .arg(GetParam().camera.height());
    }
};

TEST_P(AspectPhoto, IsCroppedToTheChosenAspect) {
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setAspect(GetParam().aspect);

    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());

    const QStringList photos = captureFiles(QStringLiteral("heic"));
    ASSERT_EQ(photos.size(), 1);
    const auto decoded = HeifReader::decode(coordinator->lastAsset()->url);
    ASSERT_TRUE(decoded) << decoded.error().errorDescription().toStdString();
    EXPECT_EQ(decoded->size(), GetParam().photo);
}

using Aspect = OrluneState::Aspect;

INSTANTIATE_TEST_SUITE_P(
    Cameras, AspectPhoto,
    ::testing::Values(AspectPhotoCase{"hd_4x3", {1280, 720}, Aspect::fourThree, {960, 720}},
                      AspectPhotoCase{"hd_16x9", {1280, 720}, Aspect::sixteenNine, {1280, 720}},
                      AspectPhotoCase{"hd_1x1", {1280, 720}, Aspect::square, {720, 720}},
                      AspectPhotoCase{"fullHd_4x3", {1920, 1080}, Aspect::fourThree, {1440, 1080}},
                      AspectPhotoCase{"fullHd_16x9", {1920, 1080}, Aspect::sixteenNine, {1920, 1080}},
                      AspectPhotoCase{"fullHd_1x1", {1920, 1080}, Aspect::square, {1080, 1080}},
                      AspectPhotoCase{"vga_4x3", {640, 480}, Aspect::fourThree, {640, 480}},
                      AspectPhotoCase{"vga_16x9", {640, 480}, Aspect::sixteenNine, {640, 360}},
                      AspectPhotoCase{"vga_1x1", {640, 480}, Aspect::square, {480, 480}}),
    [](const ::testing::TestParamInfo<AspectPhotoCase>& info) { return std::string(info.param.name); });

}  // namespace
