#include "coordinator_fixture.h"

#include "camera/engines/photo_engine.h"

#include <ostream>
#include <string>

namespace {

// A camera slower than the photo's settle time: the photo is taken with the
// first frame that reaches its engine, and given up with a message when none
// comes in time. Either way the coordinator ends idle, without an engine.
struct SlowCameraCase {
    const char* name;
    const char* caps;  // the test camera's frame rate among them
    bool stored;
};

void PrintTo(const SlowCameraCase& camera, std::ostream* out) { *out << camera.name; }

class SlowCameraTest : public CoordinatorFixture, public ::testing::WithParamInterface<SlowCameraCase> {
protected:
    QString cameraDescription() const override {
        return QStringLiteral("videotestsrc is-live=true pattern=ball ! capsfilter caps=%1").arg(QLatin1String(GetParam().caps));
    }
};

TEST_P(SlowCameraTest, APhotoWaitsForAFrameOrSaysThereWasNone) {
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());

    coordinator->trigger();
    ASSERT_TRUE(waitUntil([&] { return coordinator->isBusy(); }));
    ASSERT_TRUE(waitUntil([&] { return !coordinator->isBusy(); }));

    EXPECT_EQ(coordinator->currentEngine(), nullptr);
    ASSERT_TRUE(coordinator->feedback());
    if (GetParam().stored) {
        EXPECT_FALSE(coordinator->feedback()->isError) << coordinator->feedback()->text.toStdString();
        EXPECT_EQ(captureFiles(QStringLiteral("heic")).size(), 1);
        EXPECT_EQ(hookCalls, 1);
    } else {
        EXPECT_EQ(coordinator->feedback()->text, CaptureEngineError::noFrameAvailable().errorDescription());
        EXPECT_TRUE(coordinator->feedback()->isError);
        EXPECT_TRUE(captureFiles(QStringLiteral("*")).isEmpty());
        EXPECT_EQ(hookCalls, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, SlowCameraTest,
    ::testing::Values(
        SlowCameraCase{"twoFramesASecond", "video/x-raw,width=320,height=240,framerate=2/1", true},
        SlowCameraCase{"oneFrameInFiveSeconds", "video/x-raw,width=320,height=240,framerate=1/5", false}),
    [](const ::testing::TestParamInfo<SlowCameraCase>& info) { return std::string(info.param.name); });

}  // namespace
