/*
 * Feeds a Viewfinder synthetic frames from a second thread and checks the picture it ends up
 * showing, painted plainly or rendered through a look. Frames enter at the FrameStream, may pass
 * through an injected or the built-in renderer, and come out in view.picture(). A gate can hold a
 * render half-way, which lets a test publish, change settings or destroy the view while it runs. A
 * picture may arrive after the publish call has returned, so tests spin until it appears before
 * checking it.
 */
#include "support/block_until.h"
#include "support/media/synthetic_frames.h"
#include "support/spin_until.h"

#include "camera/stream/frame_stream.h"
#include "camera_ui/viewfinder/viewfinder.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A renderer that records what it was asked to do and, when told to, holds
// each render until the test lets it go.
class GatedRenderer {
public:
    // Logs the context and thread name and counts the start before it blocks, so a test can
    // inspect a render that is still held.
    cv::Mat render(const cv::Mat& frame, const CaptureContext& context) {
        std::unique_lock lock(mutex_);
        contexts_.push_back(context);
        threadNames_.push_back(QThread::currentThread()->objectName());
        ++started_;
        changed_.notify_all();
        // With the gate shut, the first render has started_ 1 and released_ 0 and sleeps;
        // releaseOne() makes it 1 >= 1 and it goes on. The comparison uses the current started_,
        // which is a render's own number only while renders come one at a time. The wait gives up
        // the mutex, so the getters work meanwhile.
        changed_.wait(lock, [this] { return !gated_ || released_ >= started_; });
        // Same pixels as came in (cv::Mat copies share their data), so the colours expected below
        // are the published ones.
        return frame;
    }

    void gate() {
        std::lock_guard lock(mutex_);
        gated_ = true;
    }
    void releaseOne() {
        std::lock_guard lock(mutex_);
        ++released_;
        changed_.notify_all();
    }
    void open() {
        std::lock_guard lock(mutex_);
        gated_ = false;
        changed_.notify_all();
    }
    // False after 5 seconds without enough starts, so a frame that never arrives fails an ASSERT
    // instead of hanging the test.
    bool waitForStarted(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return started_ >= count; });
    }
    int started() const {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<CaptureContext> contexts() const {
        std::lock_guard lock(mutex_);
        return contexts_;
    }
    QStringList threadNames() const {
        std::lock_guard lock(mutex_);
        return threadNames_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool gated_ = false;
    int started_ = 0;
    int released_ = 0;
    std::vector<CaptureContext> contexts_;
    QStringList threadNames_;
};

class ViewfinderTest : public ::testing::Test {
protected:
    void useGatedRenderer(Viewfinder& view) {
        // The lambda captures the fixture, so the view must not outlive it; the views belong to
        // the test bodies and go first.
        view.setRenderer([this](const cv::Mat& frame, const CaptureContext& context) {
            return renderer.render(frame, context);
        });
    }
    // Publishes from another thread, as the camera does.
    void publishFromCameraThread(const CameraFrame& frame) {
        // Joined at once: publish() has returned before the test goes on, but the picture may
        // still be on its way to the view.
        std::thread camera([&] { frames.publish(frame); });
        camera.join();
    }

    FrameStream frames;
    GatedRenderer renderer;
};

TEST_F(ViewfinderTest, WithNoLookFramesArePaintedAsTheyComeAndNothingIsRendered) {
    Viewfinder view(&frames);
    useGatedRenderer(view);
    view.resize(160, 90);
    EXPECT_FALSE(view.isRenderingLooks());
    EXPECT_TRUE(view.isFollowingFrames());

    publishFromCameraThread(solidFrame(320, 180, cv::Scalar(0, 200, 0, 255)));
    ASSERT_TRUE(spinUntil([&] { return !view.picture().isNull(); }));
    EXPECT_EQ(view.grab().toImage().pixelColor(80, 45), QColor(0, 200, 0));
    EXPECT_EQ(renderer.started(), 0);
}

TEST_F(ViewfinderTest, MirrorAndZoomScaleThePictureAboutItsCentre) {
    Viewfinder view(&frames);
    view.resize(160, 90);
    view.show();  // frames are scaled for the size the view has on screen
    publishFromCameraThread(splitFrame(160, 90));
    ASSERT_TRUE(spinUntil([&] { return !view.picture().isNull(); }));
    QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(20, 45), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(140, 45), QColor(Qt::blue));

    // Mirroring puts blue on the left, and zoom 2 halves distances from the centre at x = 80: x =
    // 70 shows what stood at 75 (blue), x = 90 what stood at 85 (red).
    view.setMirrored(true);
    view.setZoom(2);
    shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(20, 45), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(70, 45), QColor(Qt::blue)) << "zoomed: the middle spreads out";
    EXPECT_EQ(shown.pixelColor(90, 45), QColor(Qt::red));
}

TEST_F(ViewfinderTest, ALookRendersOnThePreviewThreadOneFrameAtATimeDroppingTheRest) {
    Viewfinder view(&frames);
    useGatedRenderer(view);
    view.resize(160, 90);
    view.apply(PreviewLook{.filterID = "noir"});
    EXPECT_TRUE(view.isRenderingLooks());

    renderer.gate();
    publishFromCameraThread(solidFrame(64, 36, cv::Scalar(10, 20, 30, 255)));
    ASSERT_TRUE(renderer.waitForStarted(1));
    for (int i = 0; i < 5; ++i) publishFromCameraThread(solidFrame(64, 36, cv::Scalar(1, 2, 3, 255)));
    renderer.releaseOne();
    ASSERT_TRUE(spinUntil([&] { return !view.picture().isNull(); }));
    EXPECT_EQ(renderer.started(), 1) << "frames arriving while one is in flight are dropped";
    EXPECT_EQ(renderer.threadNames(), QStringList{"orlune.camera.preview"});

    // After the hand-off the next frame is taken again.
    renderer.open();
    publishFromCameraThread(solidFrame(64, 36, cv::Scalar(0, 0, 250, 255)));
    // A picture is already there, so the wait is for the new colour, not for a non-null picture.
    // Scalars are blue first: (0, 0, 250) reads back as red 250.
    ASSERT_TRUE(spinUntil([&] { return view.picture().pixelColor(5, 5) == QColor(250, 0, 0); }));
    EXPECT_EQ(renderer.started(), 2);
}

TEST_F(ViewfinderTest, ASettingChangedMidRenderLeavesThatFramesSettingsWholeAndReachesTheNext) {
    Viewfinder view(&frames);
    useGatedRenderer(view);
    view.apply(PreviewLook{.filterID = "vivid", .nightStrength = 0.5, .exposure = 1});

    renderer.gate();
    publishFromCameraThread(solidFrame(32, 18, cv::Scalar(10, 20, 30, 255)));
    ASSERT_TRUE(renderer.waitForStarted(1));
    // The first render already has its context; this change may only show in the second one.
    view.apply(PreviewLook{.filterID = "mono", .styleID = "warm", .nightStrength = 0, .exposure = -2});
    renderer.releaseOne();
    ASSERT_TRUE(spinUntil([&] { return !view.picture().isNull(); }));

    renderer.open();
    publishFromCameraThread(solidFrame(32, 18, cv::Scalar(10, 20, 30, 255)));
    // render() stores its context and counts the start under one lock, so two starts mean two
    // contexts to read.
    ASSERT_TRUE(renderer.waitForStarted(2));

    const std::vector<CaptureContext> contexts = renderer.contexts();
    ASSERT_EQ(contexts.size(), 2U);
    EXPECT_EQ(contexts[0].filterID, "vivid");
    EXPECT_EQ(contexts[0].nightStrength, 0.5);
    EXPECT_EQ(contexts[0].exposureBias, 1);
    EXPECT_EQ(contexts[0].styleID, "standard");
    EXPECT_EQ(contexts[1].filterID, "mono");
    EXPECT_EQ(contexts[1].nightStrength, 0);
    EXPECT_EQ(contexts[1].exposureBias, -2);
    EXPECT_EQ(contexts[1].styleID, "warm");
    EXPECT_EQ(renderer.started(), 2) << "a change between looks keeps the one subscription";
}

TEST_F(ViewfinderTest, GoingBackToPlainStopsRenderingAndKeepsTheLastPicture) {
    Viewfinder view(&frames);
    useGatedRenderer(view);
    view.apply(PreviewLook{.effectID = "comic"});
    publishFromCameraThread(solidFrame(32, 18, cv::Scalar(0, 0, 250, 255)));
    ASSERT_TRUE(spinUntil([&] { return !view.picture().isNull(); }));

    view.apply(PreviewLook{});
    EXPECT_FALSE(view.isRenderingLooks());
    EXPECT_FALSE(view.picture().isNull());
    view.apply(PreviewLook{.portraitBlur = 12});
    EXPECT_TRUE(view.isRenderingLooks()) << "the blur alone renders";
}

TEST_F(ViewfinderTest, AViewRemovedDuringARenderTakesNoPictureAndNothingCrashes) {
    auto view = std::make_unique<Viewfinder>(&frames);
    useGatedRenderer(*view);
    view->apply(PreviewLook{.filterID = "noir"});
    renderer.gate();
    publishFromCameraThread(solidFrame(32, 18, cv::Scalar(1, 2, 3, 255)));
    ASSERT_TRUE(renderer.waitForStarted(1));

    // reset() blocks this thread, so the release has to come from another. Releasing before the
    // view unsubscribes could let the render finish early and miss the case.
    std::thread release([&] {
        // A view that has stopped taking frames is being destroyed and is
        // about to wait for its render.
        static_cast<void>(blockUntil([&] { return frames.subscriberCount() == 0; }, 5s));
        // Released even if the wait timed out, since reset() waits for the held render.
        renderer.releaseOne();
    });
    view.reset();  // waits for the running render; its hand-off finds the view gone
    release.join();
    // Runs whatever the render may have queued for this thread, which must now find no view.
    QCoreApplication::processEvents();
    EXPECT_EQ(frames.subscriberCount(), 0U);

    publishFromCameraThread(solidFrame(32, 18, cv::Scalar(1, 2, 3, 255)));
    QCoreApplication::processEvents();
    EXPECT_EQ(renderer.started(), 1);
}

TEST_F(ViewfinderTest, TheMonoFilterPaintsAGreyPreview) {
    Viewfinder view(&frames);  // the capture pipeline's own renderer
    view.resize(160, 90);
    view.apply(PreviewLook{.filterID = "mono"});
    // Red and blue halves, so a grey result can only come from the filter.
    publishFromCameraThread(splitFrame(320, 180));
    ASSERT_TRUE(spinUntil([&] { return !view.picture().isNull(); }));
    EXPECT_TRUE(isGrey(view.grab().toImage()));
}

}  // namespace
