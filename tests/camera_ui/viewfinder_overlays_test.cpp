#include "camera_tab_rig.h"
#include "support/picture_checks.h"
#include "support/media/synthetic_frames.h"
#include "support/media/test_picture.h"
#include "support/spin_until.h"

#include "camera/stream/frame_stream.h"
#include "camera_ui/bands/bottom_band.h"
#include "camera_ui/controls/control_cluster.h"
#include "camera_ui/faces/cascade_face_detector.h"
#include "camera_ui/faces/face_finding.h"
#include "camera_ui/faces/face_guide.h"
#include "camera_ui/faces/frame_throttle.h"
#include "camera_ui/notices/countdown_overlay.h"
#include "camera_ui/viewfinder/fill_layer.h"
#include "camera_ui/viewfinder/grid_overlay.h"
#include "camera_ui/viewfinder/level_overlay.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "camera_ui/viewfinder/viewfinder_fallback.h"
#include "camera_ui/viewfinder/viewfinder_stack.h"
#include "support/widget_pictures.h"
#include "ui/painting/thirds_grid.h"

#include <QDir>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

// A clock the test moves by hand.
class ManualClock {
public:
    TimePoint now() const { return TimePoint(std::chrono::nanoseconds(nanoseconds_.load())); }
    void set(TimePoint at) { nanoseconds_ = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count(); }
    void advance(std::chrono::milliseconds by) { set(now() + by); }
    FrameThrottle::Clock function() {
        return [this] { return now(); };
    }

private:
    std::atomic<long long> nanoseconds_{std::chrono::duration_cast<std::chrono::nanoseconds>(1h).count()};
};

// Gives back the faces the test sets, notes the frames it was shown (by the
// number each test frame carries in its first pixel) and the thread it ran on,
// and, when gated, holds each search until the test lets it go.
class FakeFaceFinding : public FaceFinding {
public:
    std::vector<DetectedFace> detect(const cv::Mat& bgra) override {
        std::unique_lock lock(mutex_);
        seen_.push_back(bgra.at<cv::Vec4b>(0, 0)[0]);
        threads_.push_back(QThread::currentThread());
        priorities_.push_back(QThread::currentThread()->priority());
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !gated_ || released_ >= started_; });
        return faces_;
    }

    void setFaces(std::vector<DetectedFace> faces) {
        std::lock_guard lock(mutex_);
        faces_ = std::move(faces);
    }
    void gate() {
        std::lock_guard lock(mutex_);
        gated_ = true;
    }
    // Lets every search started so far finish; later ones still wait.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = started_;
        changed_.notify_all();
    }
    void open() {
        std::lock_guard lock(mutex_);
        gated_ = false;
        changed_.notify_all();
    }
    int searches() const {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<int> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::vector<QThread*> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    std::vector<QThread::Priority> priorities() const {
        std::lock_guard lock(mutex_);
        return priorities_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<DetectedFace> faces_;
    std::vector<int> seen_;
    std::vector<QThread*> threads_;
    std::vector<QThread::Priority> priorities_;
    bool gated_ = false;
    int started_ = 0;
    int released_ = 0;
};

// A frame that carries its number in its first pixel.
CameraFrame numberedFrame(int number, TimePoint at) {
    cv::Mat pixels(90, 160, CV_8UC4, cv::Scalar(60, 60, 60, 255));
    pixels.at<cv::Vec4b>(0, 0)[0] = static_cast<uchar>(number);
    return CameraFrame{pixels, at};
}

void expectRect(const QRectF& actual, const QRectF& expected, const char* name) {
    const double tolerance = 0.05;
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << name;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << name;
    EXPECT_NEAR(actual.width(), expected.width(), tolerance) << name;
    EXPECT_NEAR(actual.height(), expected.height(), tolerance) << name;
}

TEST(FaceBoxPlacement, FollowsThePictureAsTheViewfinderFillsMirrorsAndZoomsIt) {
    const QRectF face(0.5, 0.2, 0.1, 0.3);
    const struct {
        const char* name;
        QSizeF frame;
        QSizeF view;
        bool mirrored;
        double zoom;
        QRectF expected;
    } cases[] = {
        // 640×360 filling 300×300: shown 533.3 wide, 116.7 cut off each side.
        {"plain", {640, 360}, {300, 300}, false, 1, {150.0, 60, 53.333, 90}},
        {"mirrored: left edge 1 - 0.6", {640, 360}, {300, 300}, true, 1, {96.667, 60, 53.333, 90}},
        // Zoom 2 about the centre (150, 150): twice as far from it, twice as large.
        {"zoom 2", {640, 360}, {300, 300}, false, 2, {150.0, -30, 106.667, 180}},
        {"mirrored at zoom 2", {640, 360}, {300, 300}, true, 2, {43.333, -30, 106.667, 180}},
        {"a frame taller than the view", {360, 640}, {300, 300}, false, 1, {150, -10, 30, 160}},
        {"0×0 overlay", {640, 360}, {0, 0}, false, 1, {}},
        {"no frame analysed yet", {0, 0}, {300, 300}, false, 1, {}},
    };
    for (const auto& c : cases) expectRect(FaceGuide::boxInView(face, c.frame, c.view, c.mirrored, c.zoom), c.expected, c.name);
}

TEST(CompositionAids, GridThirdsAndACentredLevelLineThatTakeNoClicks) {
    const std::array<QLineF, 4> grid = ThirdsGrid::lines(QSizeF(300, 200));
    EXPECT_EQ(grid[0], QLineF(100, 0, 100, 200));
    EXPECT_EQ(grid[1].p1().x(), 0);
    EXPECT_NEAR(grid[1].p1().y(), 66.667, 0.001);
    EXPECT_EQ(grid[2], QLineF(200, 0, 200, 200));
    EXPECT_NEAR(grid[3].p2().y(), 133.333, 0.001);
    EXPECT_EQ(grid[3].p2().x(), 300);
    EXPECT_EQ(LevelOverlay::line(QSizeF(300, 200)), QLineF(96, 100, 204, 100));

    GridOverlay gridView;
    LevelOverlay levelView;
    FaceGuide guide(FaceGuide::Options{.detector = std::make_shared<FakeFaceFinding>()});
    for (QWidget* aid : {static_cast<QWidget*>(&gridView), static_cast<QWidget*>(&levelView), static_cast<QWidget*>(&guide)})
        EXPECT_TRUE(aid->testAttribute(Qt::WA_TransparentForMouseEvents)) << aid->metaObject()->className();

    // The grid really draws its lines: white over black at a third of the width.
    QWidget host;
    QPalette black;
    black.setColor(QPalette::Window, Qt::black);
    host.setPalette(black);
    host.setAutoFillBackground(true);
    host.resize(300, 200);
    auto* drawn = new GridOverlay(&host);
    drawn->setGeometry(host.rect());
    const QImage picture = host.grab().toImage();
    EXPECT_GT(qGray(picture.pixel(100, 30)), qGray(picture.pixel(110, 30)));
    EXPECT_GT(qGray(picture.pixel(30, 66)) + qGray(picture.pixel(30, 67)), qGray(picture.pixel(30, 80)) * 2);
}

// The box drawn for a face lies over that face in the picture the viewfinder
// paints, at zoom 1 and 2, mirrored or not.
TEST(FaceBoxPlacement, TheBoxLiesOverTheFaceInTheZoomedPicture) {
    const QRectF face(0.52, 0.35, 0.08, 0.15);  // off centre, so that the zoom moves it
    cv::Mat pixels(360, 640, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    pixels(cv::Rect(cvRound(face.x() * 640), cvRound(face.y() * 360), cvRound(face.width() * 640),
                    cvRound(face.height() * 360)))
        .setTo(cv::Scalar(255, 255, 255, 255));

    for (const bool mirrored : {false, true}) {
        for (const double zoom : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "mirrored " << mirrored << ", zoom " << zoom);
            FrameStream frames;
            Viewfinder view(&frames);
            view.resize(300, 300);
            view.setMirrored(mirrored);
            view.setZoom(zoom);
            frames.publish(CameraFrame{pixels, std::chrono::steady_clock::now()});
            ASSERT_TRUE(spinUntil([&] { return !view.picture().isNull(); }));
            const QImage shown = view.grab().toImage();

            const QRect box = FaceGuide::boxInView(face, QSizeF(640, 360), QSizeF(300, 300), mirrored, zoom).toRect();
            ASSERT_TRUE(QRect(0, 0, 300, 300).contains(box));
            const auto white = [&](QPoint p) { return qGray(shown.pixel(p)) > 200; };
            EXPECT_TRUE(white(box.center()));
            EXPECT_TRUE(white(box.topLeft() + QPoint(3, 3)));
            EXPECT_TRUE(white(box.bottomRight() - QPoint(3, 3)));
            EXPECT_FALSE(white(box.topLeft() - QPoint(4, 4)));
            EXPECT_FALSE(white(box.bottomRight() + QPoint(4, 4)));
        }
    }
}

class FaceGuideTest : public ::testing::Test {
protected:
    FaceGuideTest() {
        guide->resize(300, 300);
        guide->show();
    }

    // One frame through the throttle: published, then its interval ends and
    // its search starts.
    void pass(const CameraFrame& frame) {
        const int before = detector->searches();
        frames.publish(frame);
        clock.advance(FaceGuide::kInterval);
        ASSERT_TRUE(spinUntil([&] { return detector->searches() > before; }));
    }
    // Waits until `count` results have come back to the main thread.
    bool appliedReach(qsizetype count) {
        return spinUntil([&] { return applied.count() >= count; });
    }

    ScopedTimeScale instant{0};
    ManualClock clock;
    FrameStream frames;
    std::shared_ptr<FakeFaceFinding> detector = std::make_shared<FakeFaceFinding>();
    std::unique_ptr<FaceGuide> guide = std::make_unique<FaceGuide>(
        FaceGuide::Options{.frames = &frames, .detector = detector, .clock = clock.function()});
    QSignalSpy applied{guide.get(), &FaceGuide::facesChanged};
};

TEST(FrameThrottleTest, LetsTheNewestFrameOfEachIntervalThroughAndFlushesTheLast) {
    ManualClock clock;
    std::vector<int> passed;
    FrameThrottle throttle(FrameThrottle::Options{
        .interval = 250ms,
        .onFrame = [&](const CameraFrame& frame) { passed.push_back(frame.pixels.at<cv::Vec4b>(0, 0)[0]); },
        .clock = clock.function(),
    });
    const TimePoint start = clock.now();
    // Frames 1 to 4 at 0, 100, 200, 240 ms; 5 at 600 ms (skips an empty interval); 6 at 610 ms.
    const std::pair<int, int> arrivals[] = {{1, 0}, {2, 100}, {3, 200}, {4, 240}, {5, 600}, {6, 610}};
    for (const auto& [number, ms] : arrivals) {
        clock.set(start + std::chrono::milliseconds(ms));
        throttle.put(numberedFrame(number, clock.now()));
    }
    EXPECT_EQ(passed, std::vector<int>{4});
    throttle.flush();  // 610 ms: the interval from 500 ms has not ended
    EXPECT_EQ(passed, std::vector<int>{4});
    clock.set(start + 750ms);
    throttle.flush();
    EXPECT_EQ(passed, (std::vector<int>{4, 6}));
    throttle.flush();
    EXPECT_EQ(passed, (std::vector<int>{4, 6})) << "each frame goes out once";
}

TEST_F(FaceGuideTest, ThirtyFramesASecondForTwoSecondsGiveEightSearchesEachOnTheNewestFrameOfItsInterval) {
    const SyntheticCamera camera;  // 30 frames a second
    const auto intervalOf = [&](int index) { return (camera.timeOf(index) - camera.timeOf(0)) / FaceGuide::kInterval; };
    int expected = 0;
    for (int index = 0; index < 60; ++index) {
        clock.set(camera.timeOf(index));
        if (index > 0 && intervalOf(index) > intervalOf(index - 1)) ++expected;  // an interval just ended
        frames.publish(numberedFrame(index, camera.timeOf(index)));
        // The camera waits for each search to come back, so that none is skipped as busy.
        ASSERT_TRUE(appliedReach(expected));
    }
    // The camera stops at 2 s: the last interval's frame goes out when its interval ends.
    clock.set(camera.timeOf(60));
    ASSERT_TRUE(appliedReach(expected + 1));
    EXPECT_EQ(detector->searches(), expected + 1);

    const std::vector<int> seen = detector->seen();
    EXPECT_GE(seen.size(), 7U);
    EXPECT_LE(seen.size(), 9U);
    for (const int index : seen)
        EXPECT_GT(intervalOf(index + 1), intervalOf(index)) << "frame " << index << " is not the newest of its interval";
    for (QThread* thread : detector->threads()) {
        EXPECT_NE(thread, QThread::currentThread());
        EXPECT_EQ(thread->objectName(), "orlune.camera.faces");
    }
    for (const QThread::Priority priority : detector->priorities()) EXPECT_EQ(priority, QThread::LowestPriority);
}

TEST_F(FaceGuideTest, AFrameThatPassesWhileASearchRunsIsSkipped) {
    detector->gate();
    pass(numberedFrame(1, clock.now()));
    frames.publish(numberedFrame(2, clock.now()));
    clock.advance(FaceGuide::kInterval);
    frames.publish(numberedFrame(3, clock.now()));  // lets frame 2 out while 1 is still searched
    detector->open();
    ASSERT_TRUE(appliedReach(1));
    clock.advance(FaceGuide::kInterval);
    ASSERT_TRUE(appliedReach(2));
    EXPECT_EQ(detector->seen(), (std::vector<int>{1, 3}));
}

TEST_F(FaceGuideTest, OnlyFacesSurerThanOneHalfAreDrawnAndAFrameWithoutFacesClearsThem) {
    const QRectF unsure(0.1, 0.1, 0.2, 0.2);
    const QRectF sure(0.5, 0.2, 0.1, 0.3);
    detector->setFaces({{unsure, 0.5}, {sure, 0.51}});
    pass(solidFrame(640, 360, cv::Scalar(0, 0, 0, 255)));
    ASSERT_TRUE(appliedReach(1));
    EXPECT_EQ(guide->faces(), std::vector<QRectF>{sure});
    EXPECT_EQ(guide->frameSize(), QSize(640, 360));
    ASSERT_EQ(guide->boxes().size(), 1U);
    expectRect(guide->boxes()[0], QRectF(150, 60, 53.333, 90), "drawn box");

    // The box's outline is drawn where the face is, and only its outline.
    const QImage drawn = guide->grab().toImage();
    const QRgb inside = drawn.pixel(175, 100);
    EXPECT_NE(drawn.pixel(151, 100), inside);
    EXPECT_NE(drawn.pixel(202, 100), inside);
    EXPECT_EQ(drawn.pixel(140, 100), inside);
    EXPECT_EQ(drawn.pixel(175, 40), inside);

    detector->setFaces({});
    pass(solidFrame(640, 360, cv::Scalar(0, 0, 0, 255)));
    ASSERT_TRUE(appliedReach(2));
    EXPECT_TRUE(guide->faces().empty());
    EXPECT_TRUE(guide->boxes().empty());
}

TEST_F(FaceGuideTest, OffScreenItTakesNoFramesAndComesBackEmptyWithOneSubscription) {
    detector->setFaces({{QRectF(0.5, 0.2, 0.1, 0.3), 1.0}});
    pass(numberedFrame(1, clock.now()));
    ASSERT_TRUE(appliedReach(1));
    EXPECT_FALSE(guide->faces().empty());
    EXPECT_EQ(frames.subscriberCount(), 1U);

    // A search still running when the guide leaves the screen brings nothing back.
    detector->gate();
    pass(numberedFrame(2, clock.now()));
    guide->hide();
    EXPECT_FALSE(guide->isObserving());
    EXPECT_EQ(frames.subscriberCount(), 0U);
    EXPECT_TRUE(guide->faces().empty());
    EXPECT_TRUE(guide->frameSize().isEmpty());

    guide->show();
    guide->show();
    EXPECT_EQ(frames.subscriberCount(), 1U);
    applied.clear();
    detector->release();
    // The worker is serial: once a later search has started, the old result has been sent.
    pass(numberedFrame(3, clock.now()));
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.count(), 0) << "a result from before the guide left was applied";
    EXPECT_TRUE(guide->faces().empty());

    // A guide destroyed while a search runs is left alone by its result.
    std::thread release([this] { detector->release(); });
    guide.reset();
    release.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(frames.subscriberCount(), 0U);
}

// The real detector on the test picture with a face, under the picture as the
// viewfinder shows it mirrored and zoomed; the view is left in the build
// folder for a person to look at.
TEST(CascadeFaceGuide, FindsTheFaceOfTheTestPictureFedAsFrames) {
    ScopedTimeScale instant{0};
    ManualClock clock;
    FrameStream frames;
    QWidget host;
    host.resize(640, 480);
    auto* view = new Viewfinder(&frames, &host);
    auto* shown = new FaceGuide(
        FaceGuide::Options{
            .frames = &frames, .detector = std::make_shared<CascadeFaceDetector>(), .clock = clock.function()},
        &host);
    FaceGuide& guide = *shown;
    for (QWidget* layer : {static_cast<QWidget*>(view), static_cast<QWidget*>(shown)}) layer->setGeometry(host.rect());
    view->setMirrored(true);
    view->setZoom(1.5);
    guide.setMirrored(true);
    guide.setZoom(1.5);
    host.show();
    QSignalSpy applied(&guide, &FaceGuide::facesChanged);

    const cv::Size size(1280, 720);
    const auto feed = [&](const cv::Mat& picture) {
        const int before = static_cast<int>(applied.count());
        for (int i = 0; i < 3; ++i) {
            std::thread camera([&] { frames.publish(CameraFrame{picture, clock.now()}); });
            camera.join();
            clock.advance(100ms);
        }
        clock.advance(FaceGuide::kInterval);
        // The search runs at the lowest priority, so on a machine busy with a
        // build it is the last thing given a processor.
        return spinUntil([&] { return applied.count() > before; }, 60s);
    };

    ASSERT_TRUE(feed(LooksTest::testPicture(size, true)));
    ASSERT_FALSE(guide.faces().empty());
    // The test picture's face is centred at 2/3 of the width and 2/5 of the height, a third of the height tall.
    const QPointF faceCentre(2.0 / 3, 2.0 / 5);
    bool overTheFace = false;
    for (const QRectF& box : guide.faces())
        overTheFace = overTheFace || (box.contains(faceCentre) && box.height() > 0.15 && box.height() < 0.6);
    EXPECT_TRUE(overTheFace);
    EXPECT_EQ(guide.frameSize(), QSize(1280, 720));
    ASSERT_TRUE(spinUntil([&] { return !view->picture().isNull(); }));
    EXPECT_TRUE(keepWidgetPicture(host, QStringLiteral("camera"), QStringLiteral("face_guide.png")))
        << "the view with its face box";

    ASSERT_TRUE(feed(LooksTest::testPicture(size, false)));
    EXPECT_TRUE(guide.faces().empty());
}

// The stack lays the aids over the picture while their settings are on.
class OverlaysInTheStackTest : public ::testing::Test, public CameraTabRig {
protected:
    OverlaysInTheStackTest() {
        screen->resize(900, 700);
        screen->show();
        stack = screen->viewfinderStack();
    }
    ViewfinderStack* stack;
};

TEST_F(OverlaysInTheStackTest, EachAidShowsWhileItsSettingIsOnBetweenThePictureAndTheCountdown) {
    const std::size_t othersSubscribed = capture->frames().subscriberCount();
    EXPECT_FALSE(stack->gridOverlay()->isVisible());
    EXPECT_FALSE(stack->levelOverlay()->isVisible());
    EXPECT_FALSE(stack->faceGuide()->isVisible());

    state.setGridEnabled(true);
    state.setLevelEnabled(true);
    state.setShowFaceGuide(true);
    for (QWidget* aid : {static_cast<QWidget*>(stack->gridOverlay()), static_cast<QWidget*>(stack->levelOverlay()),
                         static_cast<QWidget*>(stack->faceGuide())}) {
        EXPECT_TRUE(aid->isVisible()) << aid->metaObject()->className();
        EXPECT_EQ(aid->geometry(), stack->rect()) << aid->metaObject()->className();
    }
    EXPECT_EQ(capture->frames().subscriberCount(), othersSubscribed + 1);

    // Back to front: the picture (here the status panel), grid, level, face guide, countdown.
    const QObjectList layers = stack->children();
    const auto at = [&](QObject* layer) { return layers.indexOf(layer); };
    EXPECT_LT(at(stack->fallback()), at(stack->gridOverlay()));
    EXPECT_LT(at(stack->gridOverlay()), at(stack->levelOverlay()));
    EXPECT_LT(at(stack->levelOverlay()), at(stack->faceGuide()));
    EXPECT_LT(at(stack->faceGuide()), at(stack->countdownOverlay()));

    // The guide follows the picture's mirror and zoom.
    state.setMirrorPreview(!state.mirrorPreview());
    state.setZoom(2);
    EXPECT_EQ(stack->faceGuide()->isMirrored(), state.mirrorPreview());
    EXPECT_EQ(stack->faceGuide()->zoom(), 2);

    state.setGridEnabled(false);
    state.setLevelEnabled(false);
    state.setShowFaceGuide(false);
    EXPECT_FALSE(stack->gridOverlay()->isVisible());
    EXPECT_FALSE(stack->levelOverlay()->isVisible());
    EXPECT_FALSE(stack->faceGuide()->isVisible());
    EXPECT_EQ(capture->frames().subscriberCount(), othersSubscribed);

    // Turned on again, the guide starts empty with one subscription.
    state.setShowFaceGuide(true);
    EXPECT_EQ(capture->frames().subscriberCount(), othersSubscribed + 1);
    EXPECT_TRUE(stack->faceGuide()->faces().empty());
    EXPECT_TRUE(stack->faceGuide()->frameSize().isEmpty());

    // Leaving the screen with the tab stops the guide's frames too.
    screen->hide();
    EXPECT_EQ(capture->frames().subscriberCount(), othersSubscribed);
}

// Layers nobody sees when the window opens on a running camera are made when
// first needed: the stand-in for the picture once the stack is on screen
// without one, the control cluster when it is first opened (over every other
// layer, as when it was made with the stack).
TEST(LayersMadeWhenNeeded, TheStandInOnceOnScreenWithoutAPictureAndTheClusterWhenFirstOpened) {
    CameraTabRig rig;
    rig.screen->resize(900, 700);
    ViewfinderStack* stack = rig.screen->viewfinderStack();
    EXPECT_EQ(stack->findChild<ViewfinderFallback*>(), nullptr);
    EXPECT_EQ(stack->findChild<ControlCluster*>(), nullptr);

    rig.screen->show();
    const auto* standIn = stack->findChild<ViewfinderFallback*>();
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(standIn->isVisible());
    EXPECT_EQ(standIn->geometry(), stack->rect());
    EXPECT_EQ(stack->findChild<ControlCluster*>(), nullptr);

    rig.state.setClusterExpanded(true);
    auto* cluster = stack->findChild<ControlCluster*>();
    ASSERT_NE(cluster, nullptr);
    EXPECT_TRUE(spinUntil([cluster] { return cluster->isVisible(); }));
    EXPECT_TRUE(cluster->isPresent());
    EXPECT_GT(cluster->height(), 0);
    // At the bottom of the room the tab's controls leave it, not under the bottom band.
    EXPECT_EQ(cluster->geometry().bottom(), stack->clusterArea().bottom() - 8);
    EXPECT_LT(stack->clusterArea().bottom(), stack->height() - BottomBand::kHeight);
    const QObjectList layers = stack->children();
    for (QWidget* below : {static_cast<QWidget*>(stack->countdownOverlay()),
                           static_cast<QWidget*>(stack->clusterDismissLayer()),
                           static_cast<QWidget*>(stack->gridOverlay())})
        EXPECT_LT(layers.indexOf(below), layers.indexOf(cluster)) << below->metaObject()->className();

    rig.state.setClusterExpanded(false);
    EXPECT_FALSE(cluster->isPresent());
    EXPECT_EQ(stack->findChildren<ControlCluster*>().size(), 1);
}

}  // namespace
