/*
 * These tests press the shutter in photo mode and follow one press to its end: busy, flash, stored
 * file, counters, message and idle again. Signals from the coordinator and the state are collected
 * while the event loop runs inside the waits, and the files and counters are read once the capture
 * is stored. Other tests change one condition each, such as a stopped camera, denied Photos
 * access, another format or a second press. The last one measures how long a message stays.
 */
#include "coordinator_fixture.h"

#include "camera/engines/photo_engine.h"
#include "core/time_scale.h"

#include <QFileInfo>
#include <QSignalSpy>

namespace {

using namespace std::chrono_literals;

using PhotoTest = CoordinatorFixture;

TEST_F(PhotoTest, ShutterWithTheCameraRunningStoresOnePhotoAndCountsIt) {
    const ScopedTimeScale quick(0.1);  // the flash and the pulse; the message outlasts the checks
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());
    // Recorders are connected after the camera has started and before the press, so they hold only
    // what this one photo causes.
    std::vector<bool> flashes;
    QObject::connect(state.get(), &OrluneState::shutterFlashChanged, [&](bool flash) { flashes.push_back(flash); });
    QSignalSpy busy(coordinator.get(), &CaptureCoordinator::isBusyChanged);
    std::vector<CaptureCoordinator::Feedback> messages;
    QObject::connect(coordinator.get(), &CaptureCoordinator::feedbackChanged,
                     [&](const std::optional<CaptureFeedback>& feedback) {
                         // Reading the coordinator from inside the slot shows that the value is
                         // stored before the signal goes out; a listener that asks back must not
                         // see the old message.
                         EXPECT_EQ(feedback, coordinator->feedback()) << "the signal carries the new value";
                         if (feedback) messages.push_back(*feedback);
                     });
    std::vector<std::optional<CapturedAsset>> assets;
    QObject::connect(coordinator.get(), &CaptureCoordinator::lastAssetChanged,
                     [&](const std::optional<CapturedAsset>& asset) { assets.push_back(asset); });

    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());

    const QStringList photos = captureFiles(QStringLiteral("heic"));
    ASSERT_EQ(photos.size(), 1);
    ASSERT_TRUE(coordinator->lastAsset());
    EXPECT_EQ(QFileInfo(coordinator->lastAsset()->url).fileName(), photos.first());
    EXPECT_EQ(coordinator->lastAsset()->kind, CapturedAsset::Kind::still);
    ASSERT_EQ(assets.size(), 1U);
    EXPECT_EQ(assets.front(), coordinator->lastAsset()) << "the signal carries the stored asset";
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages.front().text, QStringLiteral("Saved to Photos"));
    EXPECT_FALSE(messages.front().isError);
    EXPECT_EQ(storedCount("photoCount"), 1);
    EXPECT_EQ(storedCount("videoCount"), 0);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(coordinator->currentEngine(), nullptr);
    // Exactly two changes, on and then off: busy must not flicker between taking the photo and
    // saving it.
    ASSERT_EQ(busy.count(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());

    // The flash goes out first, the thumbnail pulse a little later, and the
    // message after its lifetime.
    ASSERT_TRUE(waitUntil([&] { return !state->capturePulse(); }));
    // By the end of the pulse the flash has changed twice and no more, on and off.
    EXPECT_EQ(flashes, (std::vector<bool>{true, false}));
    ASSERT_TRUE(waitUntil([&] { return !coordinator->feedback(); }));
}

TEST_F(PhotoTest, ShutterWithTheCameraStoppedRefusesAndTakesNothing) {
    makeCoordinator();
    coordinator->trigger();
    // Runs whatever the refused press may have queued, so that the checks for no file and no hook
    // call mean something.
    settle();

    ASSERT_TRUE(coordinator->feedback());
    EXPECT_EQ(coordinator->feedback()->text, QStringLiteral("The camera is not running."));
    EXPECT_TRUE(coordinator->feedback()->isError);
    EXPECT_FALSE(coordinator->isBusy());
    EXPECT_TRUE(captureFiles(QStringLiteral("*")).isEmpty());
    EXPECT_EQ(hookCalls, 0);
}

TEST_F(PhotoTest, WithPhotosAccessOffTheMessageNamesTheFolder) {
    // Set before the coordinator exists, so access is already denied when the first photo is
    // saved.
    backend.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::denied;
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());

    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());

    ASSERT_TRUE(coordinator->feedback());
    // The message carries only the last part of the folder's path, not the full path.
    EXPECT_EQ(coordinator->feedback()->text, QStringLiteral("Photos access is off — saved to ") +
                                                 QFileInfo(PhotoLibrary::fallbackFolder()).fileName());
    // Denied access only changes where the photo goes: the message is no error and the photo still
    // counts.
    EXPECT_FALSE(coordinator->feedback()->isError);
    EXPECT_EQ(storedCount("photoCount"), 1);
}

TEST_F(PhotoTest, FormatAndAspectOfTheStateShapeThePhoto) {
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());
    // Set with the camera already running, so both must take effect on the next press without a
    // restart.
    state->setFormat(PhotoFormat::png);
    state->setAspect(OrluneState::Aspect::square);

    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());

    const QStringList photos = captureFiles(QStringLiteral("png"));
    ASSERT_EQ(photos.size(), 1);
    const QImage picture(coordinator->lastAsset()->url);
    // An unreadable file gives a null image of 0 by 0, which would pass the square check below.
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), picture.height());
}

TEST_F(PhotoTest, ShutterSoundPlaysTheBundledClipOnlyWhenSwitchedOn) {
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());

    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());
    EXPECT_TRUE(sounds->played.empty());

    state->setShutterSound(true);
    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());
    // The list is not cleared between the two photos, so a size of one also confirms that the
    // first stayed silent.
    ASSERT_EQ(sounds->played.size(), 1U);
    EXPECT_EQ(sounds->played.front().sound, EventSounds::Sound::shutter);
    EXPECT_TRUE(QFileInfo(sounds->played.front().clipPath).isFile());
}

TEST_F(PhotoTest, ASecondPressWhileThePhotoIsTakenIsIgnored) {
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());

    coordinator->trigger();
    // The second press must fall inside the capture; sent before the coordinator is busy, it would
    // test something else.
    ASSERT_TRUE(waitUntil([&] { return coordinator->isBusy(); }));
    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());
    // Gives a capture that the second press might have queued the chance to begin before the files
    // are counted.
    settle();

    EXPECT_EQ(captureFiles(QStringLiteral("heic")).size(), 1);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_FALSE(coordinator->isBusy());
}

TEST_F(PhotoTest, FeedbackGoesAFullLifetimeAfterTheNewestMessage) {
    // A lifetime of 1.5 s: the second photo is stored while the first
    // message still shows, so a message that kept the first one's time would
    // go early.
    const ScopedTimeScale scale(0.375);
    // Read while the scale above is in force, so it is the shortened 1.5 s and not the full
    // product delay.
    const auto lifetime = TimeScale::scaled(CaptureCoordinator::kFeedbackLifetime);
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());

    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());
    // Both photos give a message with the same kind of text, so the id is what tells the second
    // from the first.
    const QUuid first = coordinator->feedback()->id;
    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());
    ASSERT_TRUE(coordinator->feedback());
    EXPECT_NE(coordinator->feedback()->id, first);

    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(waitUntil([&] { return !coordinator->feedback(); }));
    // The clock starts a little after the message appeared, so 200 ms are allowed for that: at
    // least 1300 of the 1500 ms must remain.
    EXPECT_GE(shown.elapsed(), lifetime.count() - 200);
}

}  // namespace
