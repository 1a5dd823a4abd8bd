// Logout (SIGTERM) while the Photos question of a profile's first capture
// is open: the capture is already in the captures folder, so the application
// ends without waiting for an answer, and asks again next time.
#include "app/orderly_quit.h"
#include "camera/coordinator/coordinator_fixture.h"
#include "support/screen/recorder_over_fakes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class QuitWithTheQuestionOpen : public CoordinatorFixture {};

TEST_F(QuitWithTheQuestionOpen, EndsSoonAndKeepsTheCapture) {
    QTemporaryDir screenFolder;
    RecorderOverFakes screen{screenFolder.path()};
    backend.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::notDetermined;
    backend.holdsQuestions = true;
    makeCoordinator();
    int quits = 0;
    OrderlyQuit quit(*coordinator, *screen.recorder, OrderlyQuit::Hooks{[&quits] { ++quits; }, {}, {}});
    ASSERT_NO_FATAL_FAILURE(startCamera());

    coordinator->trigger();
    ASSERT_TRUE(waitUntil([&] { return library->isAskingForAccess(); }));
    ASSERT_TRUE(coordinator->lastAsset());
    const QString photo = coordinator->lastAsset()->url;

    QElapsedTimer ending;
    ending.start();
    quit.request();
    ASSERT_TRUE(waitUntil([&] { return quits > 0; }, 2s));
    EXPECT_LT(ending.elapsed(), 2000);
    EXPECT_TRUE(QFile::exists(photo)) << photo.toStdString();
    // Unanswered, so asked again at the next first save.
    EXPECT_EQ(backend.authorizationStatus(PhotosAccessLevel::addOnly), PhotosAuthorization::notDetermined);
}

}  // namespace
