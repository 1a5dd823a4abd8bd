// Screen recordings in a Wayland session: the recorder over the desktop's
// ScreenCast portal (a fake one on a bus of the test's own), with a stream
// of pictures the test pushes standing in for the PipeWire stream.
#include "media/gstreamer/gst_screen_stream_source.h"
#include "screen/portal_screen_stream_source.h"
#include "screen/screen_recorder.h"
#include "support/await_future.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/media/movie_probe.h"
#include "support/portal/fake_portal.h"
#include "support/private_session_bus.h"
#include "support/screen/fake_screen_stream.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Drives a real recorder and its portal source against a fake portal on a private bus, while the
// test supplies the pictures by hand. A test usually sets the portal's script, starts the
// recorder, pushes frames and stops, then checks three sides: what the portal was asked, what the
// picture source was asked to read, and which token is left on disk. The script has to be set
// before the start or refresh it is meant for. The portal's record of selections and the picture
// source's record of requests add up over a test, so later steps compare with earlier counts or
// look at the last entry. Frames reach the recorder through pictures_, which points into an object
// the recorder owns.
class PortalRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus_.isRunning()) GTEST_SKIP() << "dbus-daemon could not start a bus of the test's own";
        ASSERT_TRUE(portal_.registered());
        // Two monitors of different size and position, so that a mix-up of display, offset or
        // scale shows in the numbers.
        capture_->monitors = {{1, QStringLiteral("left"), QRect(0, 0, 640, 360), true},
                              {2, QStringLiteral("right"), QRect(640, 0, 800, 600), false}};
        PortalScreenStreamSource::Options options;
        options.bus = bus_.connect(QStringLiteral("recorder-client"));
        options.tokenFile = tokenFile_;
        // Shorter than the 30 seconds the tests wait for a start, so the recorder's own limit runs
        // out first.
        options.answerLimit = 10s;
        auto pictures = std::make_unique<FakeScreenStreamSource>();
        // The plain pointer is taken before ownership moves into the options and on to the
        // recorder. It is valid only as long as recorder_ keeps its source.
        pictures_ = pictures.get();
        options.pictures = std::move(pictures);
        ScreenRecorder::Hooks hooks;
        hooks.clock = &clock_;
        hooks.pointer = [] { return std::optional<QPoint>(); };
        hooks.isWaylandSession = [] { return false; };
        recorder_ = std::make_unique<ScreenRecorder>(
            *capture_, std::make_unique<PortalScreenStreamSource>(std::move(options)), std::move(hooks));
        recorder_->recordingDirectory = folder_.path();
        recorder_->setIncludesAudio(false);
    }

    // Waits for the start to finish, so a test that has to act while the start is still pending
    // calls recorder_->start() itself.
    std::expected<void, ScreenRecorderError> start() { return awaitFuture(recorder_->start(), 30s); }

    // A missing file and an empty one both give an empty string; a test that cares about the
    // difference checks that the file exists.
    QString storedToken() const {
        QFile file(tokenFile_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The order of the members matters: portal_ needs the bus address and tokenFile_ needs state_.
    // recorder_ comes last and so is destroyed first, while the capture service and the clock it
    // was given still exist.
    PrivateSessionBus bus_;
    FakePortal portal_{bus_.address()};
    QTemporaryDir folder_;
    QTemporaryDir state_;
    // The inner "state" folder is not made by the fixture, so a test that plants a token creates
    // it first.
    const QString tokenFile_ = state_.filePath(QStringLiteral("state/screen-cast-token"));
    std::shared_ptr<FakeScreenCaptureService> capture_ = std::make_shared<FakeScreenCaptureService>();
    FakeClock clock_;
    FakeScreenStreamSource* pictures_ = nullptr;
    std::unique_ptr<ScreenRecorder> recorder_;
};

// Quitting while the desktop's sharing dialog is open: the start gives up at
// once as cancelled rather than waiting out its limit, the request is closed
// on the portal's side, and nothing records.
TEST_F(PortalRecordingTest, AStartWaitingForTheDesktopGivesUpWhenAbandoned) {
    FakePortal::Script holding;
    holding.holdsAnswers = true;
    portal_.setScript(holding);
    auto started = recorder_->start();
    // The start is abandoned only after the call has reached the portal; otherwise there might be
    // no open request to close.
    ASSERT_TRUE(spinUntil([&] { return portal_.calls() == 1; }));
    ASSERT_TRUE(recorder_->isStarting());
    recorder_->abandonWaits();
    const auto result = awaitFuture(started, 30s);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().errorDescription(), QStringLiteral("The screen sharing was cancelled."));
    EXPECT_FALSE(recorder_->isRecording());
    EXPECT_TRUE(pictures_->requests.empty()) << "a stream was read";
    EXPECT_TRUE(spinUntil([&] { return portal_.closedRequests().size() == 1; })) << "the request was left open";
    // The held answers are let go only after the checks, so everything above was seen with the
    // dialog still unanswered.
    portal_.release();
}

// The region is given relative to display 2, which begins at x 640. Its left edge 100 therefore
// becomes 740 in desktop coordinates, while the top stays at 50.
TEST_F(PortalRecordingTest, ARegionIsCutFromTheSharedStreamAndTheDesktopEndingItKeepsTheMovie) {
    recorder_->recordRegionOnce(QRectF(100, 50, 320, 200), 2);
    ASSERT_TRUE(start().has_value());
    const ScreenStreamRequest& asked = pictures_->lastRequest();
    ASSERT_TRUE(asked.pipeWire.has_value());
    // The node and the first token, "restore-1", come from the fake portal's default script, as
    // this test sets none.
    EXPECT_EQ(asked.pipeWire->node, 42u);
    EXPECT_GE(asked.pipeWire->fd, 0);
    EXPECT_EQ(asked.display, QRect(640, 0, 800, 600));
    EXPECT_EQ(asked.area, QRect(740, 50, 320, 200));
    // The stream is brought to the display's pixels, then cut to the region.
    const QString reading = GstScreenStreamSource::pipeWireDescription(asked);
    EXPECT_TRUE(reading.contains(QStringLiteral("path=42"))) << qPrintable(reading);
    EXPECT_TRUE(reading.contains(QStringLiteral("width=800,height=600"))) << qPrintable(reading);
    // The crop is counted from each edge of the 800 by 600 display: right is 800 - 100 - 320 = 380
    // and bottom is 600 - 50 - 200 = 350.
    EXPECT_TRUE(reading.contains(QStringLiteral("videocrop left=100 top=50 right=380 bottom=350"))) << qPrintable(reading);
    EXPECT_EQ(storedToken(), QStringLiteral("restore-1")) << "the choice is kept for the next start";

    // Fifteen pictures at 30 a second make the half second that the movie's length is checked
    // against.
    pictures_->pushFrames(15, 30);
    // Connected before the sessions are closed, so the signal is counted however soon it comes.
    QSignalSpy stopped(recorder_.get(), &ScreenRecorder::stoppedByItself);
    portal_.closeSessions();
    ASSERT_TRUE(spinUntil([&] { return stopped.count() == 1; }, 20s));
    EXPECT_FALSE(recorder_->isRecording());
    EXPECT_EQ(stopped.at(0).at(0).toString(), QStringLiteral("The desktop ended the screen sharing."));
    const auto movie = stopped.at(0).at(1).value<std::optional<CapturedAsset>>();
    ASSERT_TRUE(movie.has_value());
    const auto probe = MovieProbe::read(movie->url);
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->width, 320);
    EXPECT_NEAR(probe->videoSeconds, 15 / 30.0, 0.1);
}

// Three selections are expected over two starts: the first start sends no token, the second sends
// "restore-1" and is refused, then asks again without it. That last answer brings "restore-2",
// which replaces the stored token.
TEST_F(PortalRecordingTest, TheKeptChoiceIsOfferedNextTimeAndAStaleOneIsReplaced) {
    recorder_->setTarget(ScreenRecorder::Target::display);
    ASSERT_TRUE(start().has_value());
    pictures_->pushFrames(5, 30);
    ASSERT_TRUE(awaitFuture(recorder_->stop(), 30s).has_value());
    // The session may close a little after stop() has finished, so this is polled rather than
    // checked once.
    ASSERT_TRUE(spinUntil([&] { return portal_.closedSessions().size() == 1; })) << "closed after its stream";

    FakePortal::Script refusing;
    refusing.refusesRestoreTokens = true;
    portal_.setScript(refusing);
    ASSERT_TRUE(start().has_value());
    const auto selections = portal_.selections();
    ASSERT_EQ(selections.size(), 3);
    EXPECT_EQ(selections.at(1).value(QStringLiteral("restore_token")).toString(), QStringLiteral("restore-1"));
    EXPECT_FALSE(selections.at(2).contains(QStringLiteral("restore_token"))) << "the user chooses again";
    EXPECT_EQ(storedToken(), QStringLiteral("restore-2"));
    pictures_->pushFrames(5, 30);
    ASSERT_TRUE(awaitFuture(recorder_->stop(), 30s).has_value());
}

TEST_F(PortalRecordingTest, ARecordingTheDesktopDoesNotShareNeverPretendsToRun) {
    struct Case {
        FakePortal::Answer answer;
        const char* sentence;
    };
    // The cases share one recorder, so this also shows that a failed start leaves it able to start
    // again. The requests add up, so an empty list means that none of the starts so far read a
    // stream.
    for (const Case& test :
         {Case{FakePortal::Answer::cancel, "The screen sharing was cancelled."},
          Case{FakePortal::Answer::fail, "The desktop did not share the screen: The desktop could not do it."}}) {
        FakePortal::Script script;
        script.answer = test.answer;
        portal_.setScript(script);
        const auto started = start();
        ASSERT_FALSE(started.has_value());
        EXPECT_EQ(started.error().errorDescription(), QString::fromUtf8(test.sentence));
        EXPECT_FALSE(recorder_->isRecording());
        EXPECT_TRUE(pictures_->requests.empty());
    }
    FakePortal::Script missing;
    missing.answer = FakePortal::Answer::dbusError;
    portal_.setScript(missing);
    const auto started = start();
    ASSERT_FALSE(started.has_value());
    // Only the beginning is compared, as the sentence may go on with details of the D-Bus error.
    EXPECT_TRUE(started.error().errorDescription().startsWith(
        QStringLiteral("The desktop offers no screen sharing for recordings")));
    EXPECT_TRUE(QDir(folder_.path()).isEmpty());
}

// The kept choice lets whoever reads it share the screen unasked: it is the
// user's alone, and one the desktop fails (by an error of the call) is
// dropped, so the start asks without it and keeps the new one.
TEST_F(PortalRecordingTest, TheKeptChoiceIsTheUsersAloneAndOneTheDesktopFailsByAnErrorIsReplaced) {
    ASSERT_TRUE(start().has_value());
    pictures_->pushFrames(5, 30);
    ASSERT_TRUE(awaitFuture(recorder_->stop(), 30s).has_value());
    // Qt reports the current user's rights beside the owner's. Masking them out leaves owner,
    // group and others, so the comparison fails if anyone but the owner has a right to the file.
    EXPECT_EQ(QFileInfo(tokenFile_).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << "the token file lets others in";
    // A file an older version left readable by all is made the user's alone.
    ASSERT_TRUE(QFile::setPermissions(tokenFile_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));

    FakePortal::Script rejecting;
    // Here the call itself fails, unlike refusesRestoreTokens in the earlier test. Both have to
    // lead to a second request without the token.
    rejecting.rejectsRestoreTokensByError = true;
    portal_.setScript(rejecting);
    ASSERT_TRUE(start().has_value());
    const auto selections = portal_.selections();
    ASSERT_EQ(selections.size(), 3);
    EXPECT_EQ(selections.at(1).value(QStringLiteral("restore_token")).toString(), QStringLiteral("restore-1"));
    EXPECT_FALSE(selections.at(2).contains(QStringLiteral("restore_token")));
    EXPECT_EQ(storedToken(), QStringLiteral("restore-2"));
    // Storing the new token has to narrow the rights again, as the file was widened to group and
    // others just before this start.
    EXPECT_EQ(QFileInfo(tokenFile_).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    pictures_->pushFrames(5, 30);
    ASSERT_TRUE(awaitFuture(recorder_->stop(), 30s).has_value());
}

// A token the desktop fails, when asking without it fails as well, is not
// kept: the next start does not trip over it first.
TEST_F(PortalRecordingTest, AKeptChoiceIsForgottenWhenTheStartItWasSentWithFails) {
    QDir().mkpath(QFileInfo(tokenFile_).absolutePath());
    QFile stale(tokenFile_);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("restore-stale");
    // Closed before the start so that the token is on disk when the recorder reads it.
    stale.close();
    FakePortal::Script failing;
    failing.answer = FakePortal::Answer::fail;
    portal_.setScript(failing);
    ASSERT_FALSE(start().has_value());
    // The file itself has to be gone, not just emptied.
    EXPECT_FALSE(QFile::exists(tokenFile_));

    portal_.setScript({});
    // The failed start has already left selections behind, so the next one is measured from this
    // count. One more means a single request; a leftover token would have been sent with it.
    const auto before = portal_.selections().size();
    ASSERT_TRUE(start().has_value());
    EXPECT_EQ(portal_.selections().size(), before + 1) << "asked once, without a token";
    EXPECT_FALSE(portal_.selections().back().contains(QStringLiteral("restore_token")));
    pictures_->pushFrames(5, 30);
    ASSERT_TRUE(awaitFuture(recorder_->stop(), 30s).has_value());
}

// "Record a window" asks the desktop for a window where it offers windows,
// and is marked unavailable where it does not: never a screen in its place.
TEST_F(PortalRecordingTest, AWindowRecordingAsksTheDesktopForAWindowOrSaysItCannotBeHad) {
    FakePortal::Script windows;
    // The portal's source types are bit flags: 1 for monitors and 2 for windows, so 3 offers both.
    windows.sourceTypes = 3;
    portal_.setScript(windows);
    // The refresh makes the recorder take in what the portal now offers, so it is repeated after
    // the script changes below.
    awaitFuture(recorder_->refreshDisplays());
    EXPECT_EQ(recorder_->windowChoice(), ScreenStreamSource::WindowChoice::pickedByDesktop);
    EXPECT_EQ(recorder_->windowRecordingUnavailable(), std::nullopt);
    // A kept choice of a screen is not offered for a window.
    QDir().mkpath(QFileInfo(tokenFile_).absolutePath());
    QFile kept(tokenFile_);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("restore-screen");
    kept.close();

    // Display 1 is 640 pixels wide, the width that must not turn up in the window's pipeline
    // further down.
    recorder_->setSelectedDisplayID(1);
    recorder_->setTarget(ScreenRecorder::Target::window);
    ASSERT_TRUE(start().has_value());
    const QVariantMap asked = portal_.selections().back();
    EXPECT_EQ(asked.value(QStringLiteral("types")).toUInt(), 2u) << "a window, not a screen";
    EXPECT_FALSE(asked.contains(QStringLiteral("restore_token")));
    const ScreenStreamRequest& request = pictures_->lastRequest();
    // The desktop's dialog picks the window, so the request carries this flag and no window id.
    EXPECT_TRUE(request.desktopPicksWindow);
    EXPECT_FALSE(request.windowID.has_value());
    // The window keeps its own size, which only its stream tells: never the display's.
    const QString reading = GstScreenStreamSource::pipeWireDescription(request);
    EXPECT_FALSE(reading.contains(QStringLiteral("width=640"))) << qPrintable(reading);
    EXPECT_EQ(storedToken(), QStringLiteral("restore-screen")) << "the screen's choice is kept for the screen";
    pictures_->pushFrames(5, 30);
    ASSERT_TRUE(awaitFuture(recorder_->stop(), 30s).has_value());

    FakePortal::Script screensOnly;
    // Monitors only. The recorder's target is still the window, so the next start asks for
    // something this desktop cannot give.
    screensOnly.sourceTypes = 1;
    portal_.setScript(screensOnly);
    awaitFuture(recorder_->refreshDisplays());
    EXPECT_EQ(recorder_->windowChoice(), ScreenStreamSource::WindowChoice::none);
    ASSERT_TRUE(recorder_->windowRecordingUnavailable().has_value());
    // Both counts are taken before the refused start. If they are unchanged, the recorder turned
    // it down by itself, without opening a dialog or reading a stream.
    const auto selectionsBefore = portal_.selections().size();
    const auto requestsBefore = pictures_->requests.size();
    const auto started = start();
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), ScreenRecorderError::noWindowSharing());
    // The start fails with the same error that the recorder already gave as the reason windows are
    // unavailable, so the two cannot tell the user different things.
    EXPECT_EQ(started.error(), *recorder_->windowRecordingUnavailable());
    EXPECT_EQ(portal_.selections().size(), selectionsBefore) << "the desktop was asked for something else";
    EXPECT_EQ(pictures_->requests.size(), requestsBefore);
    EXPECT_FALSE(recorder_->isRecording());
}

}  // namespace
