// A screen recording that ends without the user's Stop is told as a desktop
// notification whenever the screen tab is out of view, and only then.
#include "app/recording_end_notice.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/screen/recorder_over_fakes.h"
#include "support/spin_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(RecordingEndNoticeTest, AnEndTheUserDidNotAskForIsToldOnlyWhenTheScreenTabIsOutOfView) {
    // The cases below expect only the file name of this path as the notification's body.
    const CapturedAsset kept =
        CapturedAsset::make(QStringLiteral("/captures/Orlune-1700000000.mov"), CapturedAsset::Kind::movie,
                            CaptureMode::video);
    // The same error is emitted and asked for the expected summary, so its wording is not repeated
    // here.
    const ScreenRecorderError diskFull = ScreenRecorderError::cutShort(ScreenRecorderError::diskFull(), 12);
    const struct Case {
        const char* situation;
        bool tabInView;
        // Emits the recorder's signal directly; no recording has to run for these cases.
        std::function<void(ScreenRecorder&)> end;
        // An empty list means that no notification was sent. A list holding one empty string means
        // that one was sent with an empty body, as when nothing was kept.
        QStringList summaries;
        QStringList bodies;
    } cases[] = {
        {"stopped by itself, tab out of view", false,
         [&](ScreenRecorder& r) { Q_EMIT r.stoppedByItself(QStringLiteral("The window went away."), kept); },
         {QStringLiteral("The recording stopped by itself.")}, {QStringLiteral("Orlune-1700000000.mov")}},
        {"stopped by itself with nothing kept", false,
         [](ScreenRecorder& r) { Q_EMIT r.stoppedByItself(QStringLiteral("The window went away."), std::nullopt); },
         {QStringLiteral("The recording stopped by itself.")}, {QString()}},
        {"disk full, tab out of view", false, [&](ScreenRecorder& r) { Q_EMIT r.cutShort(diskFull, kept); },
         {diskFull.errorDescription()}, {QStringLiteral("Orlune-1700000000.mov")}},
        {"disk full, tab in view", true, [&](ScreenRecorder& r) { Q_EMIT r.cutShort(diskFull, kept); }, {}, {}},
        {"stopped by itself, tab in view", true,
         [&](ScreenRecorder& r) { Q_EMIT r.stoppedByItself(QStringLiteral("The window went away."), kept); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        // Each case gets its own recorder and notification list, so a notification from one case
        // cannot count in the next.
        QTemporaryDir folder;
        RecorderOverFakes fakes(folder.path());
        FakeDesktopNotifications notifications;
        // Must exist before the end is emitted. The lists are compared straight afterwards without
        // running the event loop, so the notice has to act within the emit itself.
        const RecordingEndNotice notice(*fakes.recorder, notifications, [&] { return c.tabInView; });
        c.end(*fakes.recorder);
        EXPECT_EQ(notifications.summaries, c.summaries);
        EXPECT_EQ(notifications.bodies, c.bodies);
    }
}

// Unlike the table above, this goes through a real start and a stream that stops, so the recorder
// has to raise the signal on its own.
TEST(RecordingEndNoticeTest, AStreamThatEndsByItselfDuringARecordingIsTold) {
    QTemporaryDir folder;
    RecorderOverFakes fakes(folder.path());
    FakeDesktopNotifications notifications;
    const RecordingEndNotice notice(*fakes.recorder, notifications, [] { return false; });
    auto started = fakes.recorder->start();
    ASSERT_TRUE(spinUntil([&] { return started.isFinished(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(started.result());
    fakes.streams->pushFrames(15, 30);
    fakes.streams->stopByItself();
    ASSERT_TRUE(spinUntil([&] { return !notifications.summaries.isEmpty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(notifications.summaries, QStringList{QStringLiteral("The recording stopped by itself.")});
    // The recorder names the file here, so only the prefix is known. A body with that prefix also
    // shows that a movie was kept, since an end with nothing kept has an empty body.
    EXPECT_TRUE(notifications.bodies.front().startsWith(QStringLiteral("Orlune-")));
}

}  // namespace
