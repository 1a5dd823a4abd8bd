/*
 * Checks the context that the coordinator hands to a photo or a movie: settings are put into the
 * shared state, then a context is asked for and its fields are compared. Only the first test
 * starts the camera; the others need no frames, since a context can be built without one. The
 * parameterized tests set the same state for photo and movie and compare both, which shows where
 * the two differ (the crop at 4:3) and where they agree (the blur).
 */
#include "coordinator_fixture.h"

#include "core/capture_file_naming.h"

#include <optional>
#include <ostream>

namespace {

using ContextTest = CoordinatorFixture;

TEST_F(ContextTest, CopiesTheStateAndTheCamera) {
    makeCoordinator();
    // A fatal assertion inside the helper returns only from the helper; the wrapper ends this test
    // too, instead of comparing against a camera that never ran.
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::portrait);
    state->setMirrorCaptures(true);
    state->setZoom(2.5);
    state->setExposureBias(-1.5);
    state->setEffectID(QStringLiteral("comic"));
    state->setFilterID(QStringLiteral("mono"));
    state->setStyleID(QStringLiteral("warm"));
    state->setNightStrength(0.4);

    const CaptureContext context = coordinator->photoContext();
    EXPECT_EQ(context.dimensions, QSizeF(1280, 720));
    EXPECT_EQ(context.frameRate, 30);
    EXPECT_TRUE(context.mirrored);
    EXPECT_EQ(context.filterID, QStringLiteral("mono"));
    EXPECT_EQ(context.outputDirectory, CaptureFileNaming::outputDirectory());
    EXPECT_EQ(context.zoom, 2.5);
    EXPECT_EQ(context.exposureBias, -1.5);
    EXPECT_EQ(context.effectID, QStringLiteral("comic"));
    EXPECT_EQ(context.styleID, QStringLiteral("warm"));
    // All these values are compared exactly. As 0.4 has no exact binary form, this fails if the
    // strength is narrowed to a float on its way.
    EXPECT_EQ(context.nightStrength, 0.4);
}

TEST_F(ContextTest, ACameraWithoutAFrameRateGivesOneFramePerSecond) {
    makeCoordinator();
    // The camera is not started here, so there is no rate to copy, and the context falls back to 1
    // rather than 0.
    EXPECT_EQ(coordinator->photoContext().frameRate, 1);
    EXPECT_EQ(coordinator->movieContext().frameRate, 1);
}

struct AspectCase {
    OrluneState::Aspect aspect;
    // An empty ratio means that the context carries no crop, which is different from a ratio of 1,
    // the square.
    std::optional<double> photoRatio;
    std::optional<double> movieRatio;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type.
void PrintTo(const AspectCase& aspect, std::ostream* out) { *out << OrluneState::toRaw(aspect.aspect).toStdString(); }

// The fixture is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ContextAspectTest : public ContextTest, public ::testing::WithParamInterface<AspectCase> {};

// A photo's context carries the crop ratio of the aspect in the state; a
// movie's context at 4:3 carries none, so movies keep the camera's frame.
TEST_P(ContextAspectTest, PhotosCropToTheAspectMoviesKeepTheCameraAt43) {
    makeCoordinator();
    state->setAspect(GetParam().aspect);
    EXPECT_EQ(coordinator->photoContext().aspectRatio, GetParam().photoRatio);
    EXPECT_EQ(coordinator->movieContext().aspectRatio, GetParam().movieRatio);
}

INSTANTIATE_TEST_SUITE_P(Aspects, ContextAspectTest,
                         ::testing::Values(AspectCase{OrluneState::Aspect::fourThree, 4.0 / 3.0, std::nullopt},
                                           AspectCase{OrluneState::Aspect::sixteenNine, 16.0 / 9.0, 16.0 / 9.0},
                                           AspectCase{OrluneState::Aspect::square, 1.0, 1.0}));

struct BlurCase {
    CaptureMode mode;
    bool depth;
    float blur;
};

void PrintTo(const BlurCase& blur, std::ostream* out) {
    *out << toRaw(blur.mode).toStdString() << (blur.depth ? " with depth" : " without depth");
}

class ContextBlurTest : public ContextTest, public ::testing::WithParamInterface<BlurCase> {};

TEST_P(ContextBlurTest, TheBlurAppliesOnlyToDepthModesWithDepthOn) {
    makeCoordinator();
    state->setMode(GetParam().mode);
    state->setDepthEnabled(GetParam().depth);
    // The blur is set to a nonzero value in every case, so an expected 0 shows that the context
    // dropped it, not that it was never set.
    state->setPortraitBlur(7);
    EXPECT_EQ(coordinator->photoContext().portraitBlur, GetParam().blur);
    EXPECT_EQ(coordinator->movieContext().portraitBlur, GetParam().blur);
}

// Portrait appears with depth on and off to show that the switch matters; photo and video have it
// on and still expect 0, to show that the mode matters too.
INSTANTIATE_TEST_SUITE_P(Modes, ContextBlurTest,
                         ::testing::Values(BlurCase{CaptureMode::portrait, true, 7}, BlurCase{CaptureMode::portrait, false, 0},
                                           BlurCase{CaptureMode::cinematic, true, 7}, BlurCase{CaptureMode::photo, true, 0},
                                           BlurCase{CaptureMode::video, true, 0}));

}  // namespace
