// What the reading after a shot costs: the text engine is kept between shots
// and let go once they stop for the quiet time, on a thread at the idle
// policy; our own windows are left out of the page read.
#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "imaging/text_page.h"
#include "screen/capture_insight.h"
#include "screen/own_windows.h"
#include "screen/screenshot.h"
#include "screen/shot_examining.h"
#include "screen/text_reader.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The dates drawn on the pages lie in June 2031, after this instant, so they count as still to
// come.
const QDateTime kNow(QDate(2030, 1, 1), QTime(10, 0));

// A white page with black lines of text, each at its top-left point.
QImage pageWith(QSize size, const QList<std::pair<QPoint, QString>>& lines) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(32);
    painter.setFont(font);
    // drawText takes the point as the left end of the baseline, so the letters stand above it:
    // text at y 240 in a 32-pixel font lies within the top 500 rows.
    for (const auto& [at, text] : lines) painter.drawText(at, text);
    return image;
}

QImage pageWithLink(const QString& link) { return pageWith({900, 160}, {{QPoint(40, 90), "Visit " + link}}); }

// A real text reader, shared by the insight's reader and rest as the
// system's own hooks share theirs, telling what becomes of its engine.
struct WatchedReader {
    // The hooks copy these pointers, so the insight's thread and the test see the same reader and
    // counts, and hooks() can be const.
    std::shared_ptr<TextReader> reader = std::make_shared<TextReader>();
    // How many readings began with no engine held, that is, how often one had to be set up.
    std::shared_ptr<std::atomic<int>> loads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> rests = std::make_shared<std::atomic<int>>(0);
    // Whether an engine was held after the last reading or rest. The test looks at this rather
    // than asking the reader while another thread may be using it.
    std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(false);

    CaptureInsight::Hooks hooks(std::chrono::milliseconds quietTime) const {
        CaptureInsight::Hooks hooks;
        hooks.clock = [] { return kNow; };
        hooks.reader = [reader = reader, loads = loads, held = held](const QImage& image) {
            // Asked before the reading, because the reading itself sets the engine up and
            // afterwards one would be held either way.
            if (!reader->holdsEngine()) ++*loads;
            const QString text = reader->read(image);
            *held = reader->holdsEngine();
            return text;
        };
        hooks.rest = [reader = reader, rests = rests, held = held] {
            reader->release();
            *held = reader->holdsEngine();
            // Raised last: a test that sees the new count can rely on the engine having been
            // released and on held being up to date.
            ++*rests;
        };
        hooks.quietTime = quietTime;
        return hooks;
    }
};

// Each shot in a test has its own link, so findings left from the shot before don't end the wait
// for the next.
bool found(const CaptureInsight& insight, const QString& link) {
    return !insight.findings().isEmpty() && insight.findings().front().url == QUrl(link);
}

TEST(TextEngineLifecycle, TheEngineIsKeptBetweenTwoShots) {
    const WatchedReader watched;
    // An hour can't pass within the test, so the engine has no reason to be let go and rests stays
    // at 0.
    CaptureInsight insight(watched.hooks(std::chrono::hours(1)));
    for (const QString& link :
         {QStringLiteral("https://first.example.org"), QStringLiteral("https://second.example.org")}) {
        insight.examine(QUuid::createUuid(), pageWithLink(link), {});
        // The first shot has to be fully examined before the second is given, or the newer one
        // could overtake it and only one reading would count.
        ASSERT_TRUE(spinUntil([&] { return found(insight, link); }, 60s)) << link.toStdString();
    }
    EXPECT_EQ(watched.loads->load(), 1) << "the second shot set the engine up again";
    EXPECT_TRUE(watched.held->load());
    EXPECT_EQ(watched.rests->load(), 0);
}

TEST(TextEngineLifecycle, TheEngineIsLetGoOnceNoShotCameForTheQuietTime) {
    const WatchedReader watched;
    CaptureInsight insight(watched.hooks(50ms));
    insight.examine(QUuid::createUuid(), pageWithLink(QStringLiteral("https://first.example.org")), {});
    // Waits for the rest and not for the findings, as the engine goes only after the quiet time
    // that follows the reading.
    ASSERT_TRUE(spinUntil([&] { return watched.rests->load() == 1; }, 60s));
    EXPECT_FALSE(watched.held->load()) << "the engine outlived the quiet time";
    // Letting the engine go leaves the findings as they were.
    EXPECT_TRUE(found(insight, QStringLiteral("https://first.example.org")));
    // The next shot sets a new engine up, and it goes the same way.
    insight.examine(QUuid::createUuid(), pageWithLink(QStringLiteral("https://second.example.org")), {});
    ASSERT_TRUE(spinUntil([&] { return watched.rests->load() == 2; }, 60s));
    // One engine for each shot, since the first was gone by the time the second came.
    EXPECT_EQ(watched.loads->load(), 2);
    EXPECT_FALSE(watched.held->load());
    EXPECT_TRUE(found(insight, QStringLiteral("https://second.example.org")));
}

TEST(TextEngineLifecycle, TheTextIsReadAtTheIdlePolicy) {
    // No scheduling policy has the value -1, so it marks that the reader hasn't run yet.
    auto policy = std::make_shared<std::atomic<int>>(-1);
    CaptureInsight::Hooks hooks;
    hooks.clock = [] { return kNow; };
    // The call with 0 asks about the calling thread, so it has to be made inside the reader, where
    // the examination runs.
    hooks.reader = [policy](const QImage&) {
        *policy = sched_getscheduler(0);
        return QStringLiteral("https://example.org");
    };
    // The reader above holds no engine, so there is nothing to release.
    hooks.rest = [] {};
    CaptureInsight insight(std::move(hooks));
    insight.examine(QUuid::createUuid(), QImage(4, 4, QImage::Format_ARGB32), {});
    ASSERT_TRUE(spinUntil([&] { return policy->load() != -1; }));
    EXPECT_EQ(policy->load(), SCHED_IDLE);
}

// ---- Our own windows ----

ShareableWindow window(uint32_t id, QRect pixels, std::optional<qint64> process, bool onScreen = true) {
    // Pixels and frame are the same rectangle, as on a display with a scale of 1. A process of
    // nullopt is a window that doesn't say whom it belongs to.
    ShareableWindow listed;
    listed.windowID = id;
    listed.pixels = pixels;
    listed.frame = QRectF(pixels);
    listed.processID = process;
    listed.onScreen = onScreen;
    return listed;
}

// Any two different numbers do, because seenIn is told which process is ours.
constexpr qint64 kOurs = 4242;
constexpr qint64 kTheirs = 77;

TEST(OwnWindows, OnlyTheSeenPartOfOurWindowsWithinTheShotIsLeftOut) {
    const QRect ours(100, 100, 400, 300);
    // Windows are listed front to back, and the expected region is in the shot's own pixels. Ours
    // spans x 100 to 499; a window in front from x 300 leaves 200 columns. A shot starting at
    // (400, 300) overlaps ours in 100 by 100 pixels, which become (0, 0, 100, 100). On the second
    // display, x 2000 less the shot's left edge of 1920 gives 80.
    const struct {
        const char* name;
        std::vector<ShareableWindow> frontToBack;
        QRect shot;
        QRegion expected;
    } table[] = {
        {"ours alone, whole screen", {window(1, ours, kOurs)}, QRect(0, 0, 1920, 1080), QRegion(ours)},
        {"another process's window is read", {window(1, ours, kTheirs)}, QRect(0, 0, 1920, 1080), QRegion()},
        {"a window naming no process is read", {window(1, ours, std::nullopt)}, QRect(0, 0, 1920, 1080), QRegion()},
        {"a window in front hides part of ours",
         {window(2, QRect(300, 0, 400, 1080), kTheirs), window(1, ours, kOurs)},
         QRect(0, 0, 1920, 1080),
         QRegion(QRect(100, 100, 200, 300))},
        {"a window behind ours changes nothing",
         {window(1, ours, kOurs), window(2, QRect(300, 0, 400, 1080), kTheirs)},
         QRect(0, 0, 1920, 1080),
         QRegion(ours)},
        {"a hidden window in front hides nothing",
         {window(2, QRect(300, 0, 400, 1080), kTheirs, false), window(1, ours, kOurs)},
         QRect(0, 0, 1920, 1080),
         QRegion(ours)},
        {"a region shot: its own pixels", {window(1, ours, kOurs)}, QRect(400, 300, 200, 200),
         QRegion(QRect(0, 0, 100, 100))},
        {"a second display's shot", {window(1, QRect(2000, 50, 100, 100), kOurs)}, QRect(1920, 0, 1920, 1080),
         QRegion(QRect(80, 50, 100, 100))},
    };
    for (const auto& row : table)
        EXPECT_EQ(OwnWindows::seenIn(row.frontToBack, kOurs, row.shot), row.expected) << row.name;
}

// Takes the insight's place in the screenshot engine and notes what it is handed without reading
// it, so the test sees the left-out region itself.
class LeftOutRecorder final : public ShotExamining {
public:
    const QList<ShotFinding>& findings() const override { return findings_; }
    void clearFindings() override {}
    void examine(const QUuid&, const QImage& image, const QRegion& leftOut) override {
        shots.push_back({image.size(), leftOut});
    }
    bool addToCalendar(const QDateTime&, const QString&) override { return false; }

    // The picture's size and the region left out of it, one entry for each examination, in order.
    std::vector<std::pair<QSize, QRegion>> shots;

private:
    QList<ShotFinding> findings_;
};

TEST(OwnWindows, AScreenshotHandsTheExaminationWhereOurWindowIsSeen) {
    const ScopedTimeScale time(0.05);
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    FakeScreenCaptureService screen;
    FakeDesktopNotifications notifications;
    Screenshot engine(preferences, screen, notifications);
    auto recorder = std::make_unique<LeftOutRecorder>();
    // The engine takes ownership on the next line, so the plain pointer is kept first; it is good
    // for as long as the engine holds the recorder.
    LeftOutRecorder* examined = recorder.get();
    engine.setInsight(std::move(recorder));
    // Windows are placed from the monitor's corner, so the expected regions start from (0, 0)
    // wherever the monitor lies.
    const QPoint origin = screen.monitors.front().pixels.topLeft();
    // take() is given no process number, so our window has to carry the real one of this process.
    const qint64 us = QCoreApplication::applicationPid();
    // Their window is listed first and so lies in front. It falls wholly within ours, which leaves
    // ours with a hole of 100 by 80 pixels.
    screen.windows = {window(3, QRect(origin + QPoint(50, 60), QSize(100, 80)), kTheirs),
                      window(1, QRect(origin + QPoint(10, 20), QSize(300, 200)), us)};

    engine.take(Screenshot::Shape::display);
    ASSERT_TRUE(spinUntil([&] { return examined->shots.size() == 1; }));
    EXPECT_EQ(examined->shots.front().second,
              QRegion(QRect(10, 20, 300, 200)).subtracted(QRegion(QRect(50, 60, 100, 80))));

    // A window shot of our own window: none of it is read.
    screen.windowsListed = true;
    screen.focusedWindowID = 1;
    screen.windows = {window(1, QRect(origin + QPoint(10, 20), QSize(300, 200)), us)};
    screen.windows.front().title = QStringLiteral("Orlune");
    screen.windows.front().applicationName = QStringLiteral("Orlune");
    engine.take(Screenshot::Shape::window);
    ASSERT_TRUE(spinUntil([&] { return examined->shots.size() == 2; }));
    const auto& [size, leftOut] = examined->shots.back();
    // Nothing of the picture may remain once the region is taken away. Subtracting, rather than
    // comparing, also accepts a region that reaches past the picture's edges.
    EXPECT_TRUE(QRegion(QRect(QPoint(0, 0), size)).subtracted(leftOut).isEmpty());
}

TEST(OwnWindows, TheTextUnderOurWindowIsNotRead) {
    CaptureInsight::Hooks hooks;
    hooks.clock = [] { return kNow; };
    CaptureInsight insight(std::move(hooks));
    // Covers the line with the link, at y 240, but not the one with the date, at y 760.
    const QRect ours(0, 0, 1920, 500);
    const QImage shot = pageWith({1920, 1080}, {{QPoint(160, 240), "Visit https://inside.example.org/ours"},
                                                {QPoint(160, 760), "Launch on 12 June 2031 at 14:30"}});
    insight.examine(QUuid::createUuid(), shot, QRegion(ours));
    ASSERT_TRUE(spinUntil([&] { return !insight.findings().isEmpty(); }, 60s));
    // A link is reported ahead of a date, so had the covered line been read there would be two
    // findings, with the link in front.
    ASSERT_EQ(insight.findings().size(), 1);
    EXPECT_EQ(insight.findings().front(),
              ShotFinding::dateFinding(QDateTime(QDate(2031, 6, 12), QTime(14, 30)),
                                       QStringLiteral("Launch on 12 June 2031 at 14:30")));

    // A shot of nothing but our window is not read at all.
    auto readings = std::make_shared<std::atomic<int>>(0);
    CaptureInsight::Hooks counting;
    counting.clock = [] { return kNow; };
    counting.reader = [readings](const QImage&) {
        ++*readings;
        return QStringLiteral("https://example.org");
    };
    counting.rest = [] {};
    CaptureInsight bare(std::move(counting));
    bare.examine(QUuid::createUuid(), shot.copy(ours), QRegion(QRect(QPoint(0, 0), ours.size())));
    // The same reader does find a link in a shot with nothing left out. Once that has arrived, a
    // count of 1 means the covered shot didn't reach the reader.
    bare.examine(QUuid::createUuid(), shot, {});
    ASSERT_TRUE(spinUntil([&] { return !bare.findings().isEmpty(); }));
    EXPECT_EQ(readings->load(), 1);
}

TEST(OwnWindows, TheBlankedPartIsWhiteAndTheRestUntouched) {
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::darkBlue);
    // The region counts the image's pixels, whatever its ratio. A painter on an image with ratio 2
    // doubles coordinates unless told otherwise, and (4, 2, 10, 6) would land on (8, 4, 20, 12).
    shot.setDevicePixelRatio(2);
    // The second rectangle reaches past the 40 by 30 picture; only its part from (30, 20) to (39,
    // 29) can be blanked.
    const QRegion leftOut = QRegion(QRect(4, 2, 10, 6)) + QRegion(QRect(30, 20, 20, 20));
    const QImage blanked = TextPage::blankedOut(shot, leftOut);
    ASSERT_EQ(blanked.size(), shot.size());
    EXPECT_EQ(blanked.devicePixelRatio(), 2);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ASSERT_EQ(blanked.pixelColor(x, y), leftOut.contains(QPoint(x, y)) ? QColor(Qt::white) : QColor(Qt::darkBlue))
                << x << ", " << y;
    // Copies of a QImage share their pixels until one is written to. The point (5, 3) lies in the
    // first rectangle, so it would be white had the blanking reached the original.
    EXPECT_EQ(shot.pixelColor(5, 3), QColor(Qt::darkBlue)) << "the shot itself was painted on";
}

}  // namespace
