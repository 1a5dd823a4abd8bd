// The scrolling capture: its row hashes, overlap search and stitch over a
// synthetic page, and its sampling loop over a fake screen.
#include "core/time_scale.h"
#include "screen/scroll_stitcher.h"
#include "screen/scrolling_capture.h"
#include "platform/screen/display_map.h"
#include "platform/screen/screen_capture_service.h"
#include "support/spin_until.h"
#include "support/screen/noisy_page.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <bit>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace {

constexpr int kPageWidth = 300;
constexpr int kPageHeight = 2000;
constexpr int kFrameHeight = 400;

QImage makePage(int width = kPageWidth, int height = kPageHeight, unsigned seed = 7) {
    return noisyPage(QSize(width, height), seed, QImage::Format_RGBA8888_Premultiplied);
}

QImage frameAt(const QImage& page, int top, int height = kFrameHeight) {
    return page.copy(0, top, page.width(), height);
}

bool samePixels(const QImage& a, const QImage& b) {
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_RGBA8888_Premultiplied) ==
               b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// A screen that serves frames of a page, one per grab, from any thread; a
// grab can be held until the test lets it go.
class PageScreen final : public ScreenCaptureService {
public:
    PageScreen() {
        uint32_t number = 1;
        for (const QScreen* screen : QGuiApplication::screens()) {
            monitors.push_back({number++, screen->name(), DisplayMap::nativeGeometry(screen),
                                screen == QGuiApplication::primaryScreen()});
        }
    }
    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override {
        return ShareableContent{monitors, {}, std::nullopt};
    }
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t) override {
        return std::unexpected(ScreenCaptureError::noWindow());
    }
    std::expected<QImage, ScreenCaptureError> grab(uint32_t displayID, std::optional<QRect> pixels) override {
        std::unique_lock lock(mutex);
        const int index = served++;
        requested.push_back(pixels);
        startedAt.push_back(clock.elapsed());
        changed.notify_all();
        changed.wait(lock, [&] { return index < releasedUpTo; });
        (void)displayID;
        if (grabTime.count() > 0) {
            lock.unlock();
            // The service taking its time, not a product delay.
            std::this_thread::sleep_for(grabTime);
            lock.lock();
        }
        if (index >= static_cast<int>(frames.size())) {
            return std::unexpected(ScreenCaptureError::grabFailed(QStringLiteral("no more frames")));
        }
        return frames[static_cast<size_t>(index)];
    }

    void release(int upTo) {
        std::lock_guard lock(mutex);
        releasedUpTo = upTo;
        changed.notify_all();
    }
    int servedCount() {
        std::lock_guard lock(mutex);
        return served;
    }

    std::vector<MonitorInfo> monitors;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QImage> frames;
    std::vector<std::optional<QRect>> requested;
    std::vector<qint64> startedAt;
    int served = 0;
    int releasedUpTo = std::numeric_limits<int>::max();
    std::chrono::milliseconds grabTime{0};
    QElapsedTimer clock;
};

class ScrollingCaptureTest : public ::testing::Test {
public:
    ScrollingCaptureTest() { screen_.clock.start(); }

    // Runs a capture of its own over these frames until all are served and
    // applied; the kept frames go into `kept`.
    static std::optional<QImage> captureAll(const std::vector<QImage>& frames, QList<QImage>* kept = nullptr) {
        PageScreen screen;
        screen.frames = frames;
        ScrollingCapture capture(screen);
        capture.begin(QRectF(0, 0, kPageWidth, kFrameHeight), screen.monitors.front().number);
        const int wanted = static_cast<int>(frames.size()) + 1;  // the grab after the last frame fails
        EXPECT_TRUE(spinUntil([&] { return screen.servedCount() >= wanted; }));
        auto result = capture.finish();
        if (kept) *kept = capture.pieces();
        return result;
    }

    uint32_t firstDisplay() const { return screen_.monitors.front().number; }

    ScopedTimeScale instant_{0};
    PageScreen screen_;
    ScrollingCapture capture_{screen_};
};

}  // namespace

// ---- Row hashes and overlaps ----

TEST(ScrollingCaptureRules, RowHashIsDjb2OverEveryEighthPixelsColourBytes) {
    QImage image(17, 2, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    // Pixels 0, 8 and 16 count; pixel 3 does not, nor does alpha.
    const auto set = [&](int x, int y, uchar r, uchar g, uchar b, uchar a) {
        uchar* p = image.scanLine(y) + 4 * x;
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    };
    set(0, 0, 10, 20, 30, 255);
    set(8, 0, 200, 100, 50, 255);
    set(16, 0, 1, 2, 3, 255);
    set(3, 0, 99, 99, 99, 255);
    set(0, 1, 10, 20, 30, 10);
    uint64_t expected = 5381;
    for (const auto& [r, g, b] : {std::tuple{10, 20, 30}, std::tuple{200, 100, 50}, std::tuple{1, 2, 3}}) {
        expected = ((expected * 33 + r) * 33 + g) * 33 + b;
    }
    const auto rows = ScrollStitcher::rows(image);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(std::bit_cast<uint64_t>((*rows)[0]), expected);
    // A wide row wraps in 64 bits with the same bits as signed wrapping.
    QImage wide(8 * 64, 1, QImage::Format_RGBA8888_Premultiplied);
    wide.fill(Qt::white);
    uint64_t wrapped = 5381;
    for (int i = 0; i < 64; ++i) wrapped = ((wrapped * 33 + 255) * 33 + 255) * 33 + 255;
    EXPECT_EQ(std::bit_cast<uint64_t>(ScrollStitcher::rows(wide)->front()), wrapped);
    // Another pixel format gives the same hashes for the same colours.
    EXPECT_EQ(ScrollStitcher::rows(makePage(64, 20).convertToFormat(QImage::Format_ARGB32)),
              ScrollStitcher::rows(makePage(64, 20)));
    EXPECT_EQ(ScrollStitcher::rows(QImage())->size(), 0u);
}

TEST(ScrollingCaptureRules, ScrollsOfMoreThanATwentiethAreFoundAndStitchedExactly) {
    const QImage page = makePage();
    for (const int step : {21, 37, 60, 150}) {
        SCOPED_TRACE(step);
        const QImage top = frameAt(page, 0);
        const QImage below = frameAt(page, step);
        EXPECT_EQ(ScrollStitcher::overlap(top, below), kFrameHeight - step);
        const auto joined = ScrollStitcher::join({top, below});
        ASSERT_TRUE(joined);
        EXPECT_TRUE(samePixels(*joined, frameAt(page, 0, kFrameHeight + step)));
    }
}

TEST(ScrollingCaptureRules, FramesThatCannotOverlap) {
    const QImage page = makePage();
    const struct {
        const char* name;
        QImage a, b;
    } cases[] = {
        {"identical frames", frameAt(page, 100), frameAt(page, 100)},
        {"eight rows", frameAt(page, 0, 8), frameAt(page, 2, 8)},
        {"different widths", frameAt(page, 0), frameAt(page, 60).copy(0, 0, kPageWidth - 8, kFrameHeight)},
        {"39 rows", frameAt(page, 0, 39), frameAt(page, 10, 39)},
        {"unrelated pages", frameAt(page, 0), frameAt(makePage(kPageWidth, kPageHeight, 99), 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScrollStitcher::overlap(c.a, c.b), std::nullopt);
    }
}

TEST(ScrollingCaptureRules, FewerThanOneDifferingRowInTenIsAccepted) {
    // Frames of 40 rows: at a shift of s ≤ 20 the first s rows are compared.
    // Every row hash is unique except the s rows that repeat, one of which differs.
    for (const auto& [shift, accepted] : {std::pair{10, false}, std::pair{11, true}}) {
        SCOPED_TRACE(shift);
        std::vector<ScrollStitcher::RowHash> a(40), b(40);
        for (int i = 0; i < 40; ++i) {
            a[static_cast<size_t>(i)] = i;
            b[static_cast<size_t>(i)] = 1000 + i;
        }
        for (int k = 0; k < shift; ++k) b[static_cast<size_t>(k)] = a[static_cast<size_t>(40 - shift + k)];
        b[3] = 5000;
        EXPECT_EQ(ScrollStitcher::overlap(a, b), accepted ? std::optional(shift) : std::nullopt);
    }
}

TEST(ScrollingCaptureRules, JoinWithoutAnOverlapPlacesTheNextPieceAThirdDown) {
    const QImage first = frameAt(makePage(), 0);
    const QImage second = frameAt(makePage(kPageWidth, kPageHeight, 3), 0);
    const auto joined = ScrollStitcher::join({first, second});
    ASSERT_TRUE(joined);
    const int offset = kFrameHeight - 2 * kFrameHeight / 3;
    ASSERT_EQ(joined->size(), QSize(kPageWidth, offset + kFrameHeight));
    EXPECT_TRUE(samePixels(joined->copy(0, 0, kPageWidth, offset), first.copy(0, 0, kPageWidth, offset)));
    EXPECT_TRUE(samePixels(joined->copy(0, offset, kPageWidth, kFrameHeight), second));
    EXPECT_EQ(ScrollStitcher::join({}), std::nullopt);
}

TEST(ScrollingCaptureRules, JoinScalesAPieceOfAnotherWidthToTheFirst) {
    QImage wide(200, 60, QImage::Format_RGBA8888_Premultiplied);
    wide.fill(Qt::red);
    QImage narrow(100, 60, QImage::Format_RGBA8888_Premultiplied);
    narrow.fill(Qt::blue);
    const auto joined = ScrollStitcher::join({wide, narrow});
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->size(), QSize(200, 20 + 60));
    EXPECT_EQ(joined->pixelColor(199, 79), QColor(Qt::blue));
    EXPECT_EQ(joined->pixelColor(0, 0), QColor(Qt::red));
}

// ---- The capture ----

TEST_F(ScrollingCaptureTest, KeepsEveryFrameThatMovedAndStitchesThePage) {
    const QImage page = makePage();
    // Steps of 21, 37, 60 and 150 are kept; one of 20 (a twentieth) and a
    // frame that did not move are dropped.
    const std::vector<int> tops{0, 21, 41, 58, 58, 118, 268};
    std::vector<QImage> frames;
    for (const int top : tops) frames.push_back(frameAt(page, top));
    screen_.frames = frames;
    QSignalSpy counts(&capture_, &ScrollingCapture::frameCountChanged);
    capture_.begin(QRectF(0, 0, kPageWidth, kFrameHeight), firstDisplay());
    ASSERT_TRUE(spinUntil([&] { return screen_.servedCount() > static_cast<int>(frames.size()); }));
    const auto result = capture_.finish();
    ASSERT_TRUE(result);
    EXPECT_EQ(capture_.frameCount(), 5);
    EXPECT_EQ(capture_.pieces().size(), 5);
    EXPECT_TRUE(samePixels(*result, frameAt(page, 0, kFrameHeight + 21 + 37 + 60 + 150)));
    // The live stitch is the join of the pieces.
    EXPECT_TRUE(samePixels(capture_.stitchedImage(), *ScrollStitcher::join(capture_.pieces())));
    EXPECT_EQ(counts.size(), 5);
    // The region at the screen's scale (1 offscreen), truncated.
    std::lock_guard lock(screen_.mutex);
    EXPECT_EQ(screen_.requested.front(), QRect(0, 0, kPageWidth, kFrameHeight));
}

TEST(ScrollingCaptureFinish, GivesNothingTheOnlyFrameOrTheStitch) {
    ScopedTimeScale instant(0);
    const QImage page = makePage();
    using Test = ScrollingCaptureTest;
    EXPECT_EQ(Test::captureAll({}), std::nullopt);
    const auto one = Test::captureAll({frameAt(page, 0)});
    ASSERT_TRUE(one);
    EXPECT_TRUE(samePixels(*one, frameAt(page, 0)));
    const auto two = Test::captureAll({frameAt(page, 0), frameAt(page, 100)});
    ASSERT_TRUE(two);
    EXPECT_TRUE(samePixels(*two, frameAt(page, 0, kFrameHeight + 100)));
    // Frames lower than 40 rows never overlap: the first alone is kept.
    QList<QImage> kept;
    const auto low = Test::captureAll({frameAt(page, 0, 39), frameAt(page, 10, 39)}, &kept);
    ASSERT_TRUE(low);
    EXPECT_EQ(kept.size(), 1);
    EXPECT_TRUE(samePixels(*low, frameAt(page, 0, 39)));
}

TEST_F(ScrollingCaptureTest, BeginWhileCapturingChangesNothingAndCancelKeepsTheCount) {
    const QImage page = makePage();
    screen_.frames = {frameAt(page, 0), frameAt(page, 50)};
    capture_.begin(QRectF(0, 0, kPageWidth, kFrameHeight), firstDisplay());
    ASSERT_TRUE(spinUntil([&] { return capture_.frameCount() == 2; }));
    QSignalSpy capturing(&capture_, &ScrollingCapture::isCapturingChanged);
    capture_.begin(QRectF(10, 10, 20, 20), firstDisplay() + 1);
    EXPECT_EQ(capture_.region(), QRectF(0, 0, kPageWidth, kFrameHeight));
    EXPECT_EQ(capture_.frameCount(), 2);
    EXPECT_TRUE(capture_.isCapturing());

    QSignalSpy stitched(&capture_, &ScrollingCapture::stitchedChanged);
    capture_.cancel();
    EXPECT_FALSE(capture_.isCapturing());
    EXPECT_TRUE(capture_.pieces().isEmpty());
    EXPECT_EQ(capture_.stitched(), std::nullopt);
    EXPECT_EQ(capture_.frameCount(), 2);
    ASSERT_EQ(stitched.size(), 1);
    EXPECT_TRUE(stitched.front().front().value<QImage>().isNull());
    EXPECT_EQ(capturing.size(), 1);
    EXPECT_EQ(capture_.finish(), std::nullopt);
}

TEST_F(ScrollingCaptureTest, SamplesAtOnceThenAFixedGapAfterEachSampleEnds) {
    ScopedTimeScale realTime(1);
    screen_.grabTime = std::chrono::milliseconds(100);
    const QImage page = makePage();
    screen_.frames = {frameAt(page, 0), frameAt(page, 100), frameAt(page, 200)};
    // The first grab does not wait for the gap: it comes although, at the
    // time scale of the start, the gap would last minutes. It is held until
    // time runs at its real pace again.
    screen_.release(0);
    {
        const ScopedTimeScale slow(1000);
        capture_.begin(QRectF(0, 0, kPageWidth, kFrameHeight), firstDisplay());
        ASSERT_TRUE(spinUntil([&] { return screen_.servedCount() >= 1; }));
    }
    screen_.release(std::numeric_limits<int>::max());
    ASSERT_TRUE(spinUntil([&] { return screen_.servedCount() >= 3; }));
    capture_.stop();
    std::lock_guard lock(screen_.mutex);
    // Each next grab starts only after the previous grab (100 ms) and the gap
    // (160 ms), measured in whole milliseconds.
    constexpr int kClockSlack = 2;
    EXPECT_GE(screen_.startedAt[1] - screen_.startedAt[0], 100 + 160 - kClockSlack);
    EXPECT_GE(screen_.startedAt[2] - screen_.startedAt[1], 100 + 160 - kClockSlack);
}

TEST_F(ScrollingCaptureTest, ASampleRunningAtStopAddsNothingToTheNextCapture) {
    const QImage page = makePage();
    const QImage stale = frameAt(page, 0);
    const QImage fresh = frameAt(page, 1000);
    screen_.frames = {stale, fresh};
    screen_.release(0);
    capture_.begin(QRectF(0, 0, kPageWidth, kFrameHeight), firstDisplay());
    ASSERT_TRUE(spinUntil([&] { return screen_.servedCount() == 1; }));
    capture_.stop();
    // Stopped: the held sample, once it ends, changes nothing.
    capture_.begin(QRectF(0, 0, kPageWidth, kFrameHeight), firstDisplay());
    // The new capture's first grab gets the fresh frame; its second is held.
    screen_.release(2);
    ASSERT_TRUE(spinUntil([&] { return capture_.frameCount() == 1 && screen_.servedCount() == 3; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(capture_.pieces().size(), 1);
    EXPECT_TRUE(samePixels(capture_.pieces().front(), fresh));
    capture_.stop();
    screen_.release(std::numeric_limits<int>::max());
}

TEST_F(ScrollingCaptureTest, ADisplayNoScreenMatchesIsGrabbedAtScaleTwoTruncated) {
    screen_.monitors = {{77, QStringLiteral("nowhere"), QRect(5000, 5000, 800, 600), false}};
    screen_.frames = {frameAt(makePage(), 0)};
    capture_.begin(QRectF(10.7, 20.2, 100.3, 50.2), 77);
    ASSERT_TRUE(spinUntil([&] { return screen_.servedCount() >= 1; }));
    capture_.stop();
    std::lock_guard lock(screen_.mutex);
    EXPECT_EQ(screen_.requested.front(), QRect(21, 40, 200, 100));
}
