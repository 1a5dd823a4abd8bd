// The shutter pressed while the first save waits for the user's answer to the
// Photos question says why nothing happens; the capture being saved is kept
// once the answer is in, and no second one is taken behind the user's back.
#include "coordinator_fixture.h"

namespace {

using PhotosQuestionTest = CoordinatorFixture;

TEST_F(PhotosQuestionTest, AShutterPressWhileTheQuestionIsOpenSaysWhy) {
    backend.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::notDetermined;
    backend.holdsQuestions = true;
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());

    coordinator->trigger();
    ASSERT_TRUE(waitUntil([&] { return library->isAskingForAccess(); }));
    ASSERT_TRUE(coordinator->isBusy());
    coordinator->trigger();
    ASSERT_TRUE(coordinator->feedback());
    EXPECT_EQ(coordinator->feedback()->text, QStringLiteral("Answer the Photos question first."));

    backend.answerQuestion();
    ASSERT_TRUE(waitForStoredCapture());
    EXPECT_EQ(coordinator->feedback()->text, QStringLiteral("Saved to Photos"));
    settle();
    EXPECT_FALSE(coordinator->isBusy()) << "no second capture follows the answer";
    EXPECT_EQ(captureFiles(QStringLiteral("heic")).size() + captureFiles(QStringLiteral("jpg")).size() +
                  captureFiles(QStringLiteral("png")).size(),
              1);
}

}  // namespace
