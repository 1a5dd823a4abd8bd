// The screenshot engine's rules that need no screen: which window a window
// shot takes, how a frozen still is cut, the one scale of every shot, the
// grabbed size and the file name.
#include "screen/screenshot.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A window that qualifies as it stands: on screen, titled, with an application name and 300 × 200
// in size. A row therefore changes just the property it is about, and an empty title or
// application is passed as {}.
ShareableWindow window(uint32_t id, QSizeF size = {300, 200}, QString title = QStringLiteral("Notes"),
                       QString application = QStringLiteral("Editor")) {
    ShareableWindow result;
    result.windowID = id;
    result.title = std::move(title);
    result.applicationName = std::move(application);
    result.frame = QRectF(QPointF(10, 10), size);
    // The aligned rectangle can be larger than the frame: 119.9 wide from x = 10 ends at 129.9,
    // which rounds out to 130, so pixels is 120 wide. The 119.9 rows thus hold only if the limit
    // is applied to the fractional frame.
    result.pixels = result.frame.toAlignedRect();
    result.onScreen = true;
    return result;
}

// Reduces the choice to its number, so a row can compare "none" and "window 2" alike. It passes no
// focused window, which leaves the decision to size, title and stacking order.
std::optional<uint32_t> takenID(const std::vector<ShareableWindow>& candidates,
                                const std::vector<ShareableWindow>& frontToBack) {
    const auto taken = Screenshot::frontmostWindow(candidates, frontToBack);
    return taken ? std::optional(taken->windowID) : std::nullopt;
}

TEST(ScreenshotRulesTest, FrontmostWindowTakesTheFrontmostQualifyingWindow) {
    ShareableWindow dock = window(9);
    dock.layer = 1;
    ShareableWindow hidden = window(8);
    hidden.onScreen = false;
    // The candidates say what may be taken, the second list only in which order. In the 119.9 rows
    // the stack holds window 1 at its full default size, and still none is expected, so the
    // candidate's own entry is judged. With the stack 1, 2, 1, window 1 counts at its last place,
    // behind window 2.
    const struct {
        const char* name;
        std::vector<ShareableWindow> candidates;
        std::vector<ShareableWindow> frontToBack;
        std::optional<uint32_t> expected;
    } table[] = {
        {"exactly 120 × 120 is taken", {window(1, {120, 120})}, {window(1)}, 1},
        {"119.9 wide is not", {window(1, {119.9, 300})}, {window(1)}, std::nullopt},
        {"119.9 high is not", {window(1, {300, 119.9})}, {window(1)}, std::nullopt},
        {"untitled is never taken", {window(1, {300, 300}, {})}, {window(1)}, std::nullopt},
        {"no application is never taken", {window(1, {300, 300}, QStringLiteral("Notes"), {})}, {window(1)},
         std::nullopt},
        {"another layer is not taken", {dock}, {dock}, std::nullopt},
        {"a window off screen is not taken", {hidden}, {hidden}, std::nullopt},
        {"the front of the stack wins", {window(1), window(2)}, {window(2), window(1)}, 2},
        {"with none positioned, the first candidate wins", {window(1), window(2)}, {window(7)}, 1},
        {"a positioned window beats one without", {window(1), window(2)}, {window(2)}, 2},
        {"a number listed twice keeps its later place",
         {window(1), window(2)},
         {window(1), window(2), window(1)},
         2},
        {"other layers take no place", {window(1), window(2)}, {dock, window(2), window(1)}, 2},
        {"no candidates, none", {}, {window(1)}, std::nullopt},
    };
    for (const auto& row : table) {
        EXPECT_EQ(takenID(row.candidates, row.frontToBack), row.expected) << row.name;
    }
}

// The focused window is the one meant, small or untitled; only a window
// that could not be taken at all falls back to the rule above.
TEST(ScreenshotRulesTest, TheFocusedWindowIsTakenWhateverItsSize) {
    ShareableWindow dock = window(9);
    dock.layer = 1;
    ShareableWindow hidden = window(8);
    hidden.onScreen = false;
    // Window 2 is in front and qualifies, so a choice that ignored the focus would give 2 in every
    // row. The rows that expect 3 and 4 can pass only through the focus, as both windows are under
    // 120 high.
    const std::vector<ShareableWindow> front{window(2), window(3, {60, 40}), window(4, {300, 90}, {})};
    const struct {
        const char* name;
        std::vector<ShareableWindow> candidates;
        std::optional<uint32_t> focused;
        std::optional<uint32_t> expected;
    } table[] = {
        {"a small focused window", {window(2), window(3, {60, 40})}, 3, 3},
        {"a short untitled focused window", {window(2), window(4, {300, 90}, {})}, 4, 4},
        {"no focus: the frontmost qualifying window", {window(2), window(3, {60, 40})}, std::nullopt, 2},
        {"focus on an unlisted window", {window(2)}, 77, 2},
        {"focus on another layer", {window(2), dock}, 9, 2},
        {"focus on a window off screen", {window(2), hidden}, 8, 2},
    };
    for (const auto& row : table) {
        const auto taken = Screenshot::frontmostWindow(row.candidates, front, row.focused);
        EXPECT_EQ(taken ? std::optional(taken->windowID) : std::nullopt, row.expected) << row.name;
    }
}

TEST(ScreenshotRulesTest, CropRoundsOutwardAndGivesNoneWhenNothingIsLeft) {
    QImage still(200, 100, QImage::Format_ARGB32);
    still.fill(Qt::red);
    const struct {
        const char* name;
        QRectF rect;
        // The still's width over this gives the scale: 200 / 100 = 2, and 0 means 1. In the
        // rounding row x runs from 10.4 × 2 = 20.8, down to 20, to 30.6 × 2 = 61.2, up to 62,
        // hence 42 wide; y runs from 11.2 to 31.4, so from 11 to 32, hence 21 high.
        qreal displayWidth;
        std::optional<QRect> expected;  // the part of the still, in pixels
    } table[] = {
        {"scale 2 from the display's width", QRectF(10, 5, 20, 10), 100, QRect(20, 10, 40, 20)},
        {"origin down, far edge up", QRectF(10.4, 5.6, 20.2, 10.1), 100, QRect(20, 11, 42, 21)},
        {"no display width: scale 1", QRectF(10, 5, 20, 10), 0, QRect(10, 5, 20, 10)},
        {"cut to the still", QRectF(90, 40, 40, 40), 100, QRect(180, 80, 20, 20)},
        {"outside: none", QRectF(150, 10, 20, 20), 100, std::nullopt},
        {"empty: none", QRectF(10, 10, 0, 20), 100, std::nullopt},
    };
    for (const auto& row : table) {
        const auto cropped = Screenshot::crop(still, row.rect, row.displayWidth);
        // Fatal, because the size check below reads row.expected, which must hold a value whenever
        // a cut was made.
        ASSERT_EQ(cropped.has_value(), row.expected.has_value()) << row.name;
        if (cropped) {
            EXPECT_EQ(cropped->size(), row.expected->size()) << row.name;
        }
    }
    // The cut is taken where the rectangle lies: top-left origin, row order.
    QImage marked(100, 100, QImage::Format_ARGB32);
    marked.fill(Qt::black);
    marked.setPixelColor(30, 10, Qt::green);
    // The still is 100 wide for a display of 100, so the scale is 1 and the green pixel at (30,
    // 10) must become the cut's first pixel. A cut counted from the bottom edge would show black
    // there.
    const auto part = Screenshot::crop(marked, QRectF(30, 10, 5, 5), 100);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->pixelColor(0, 0), QColor(Qt::green));
}

TEST(ScreenshotRulesTest, OneScaleForEveryShot) {
    // The largest scale counts, wherever it stands in the list, rounded to a whole number with
    // halves going up: 1.5 gives 2, 1.4 gives 1. An empty list gives 2.
    const struct {
        QList<qreal> scales;
        int expected;
    } table[] = {
        {{1}, 1}, {{1, 2}, 2}, {{1.5}, 2}, {{}, 2}, {{1.4}, 1}, {{2, 1}, 2}, {{3}, 3},
    };
    for (const auto& row : table) EXPECT_EQ(Screenshot::scaleOf(row.scales), row.expected) << row.scales.size();
}

TEST(ScreenshotRulesTest, CaptureSizeRoundsPointsAtTheScale) {
    EXPECT_EQ(Screenshot::captureSize({1512, 982}, 2), QSize(3024, 1964));
    // Sizes go to the nearest pixel, not outward as a crop does: 100.3 × 2 = 200.6 gives 201, but
    // 50.2 × 2 = 100.4 gives 100.
    EXPECT_EQ(Screenshot::captureSize({100.3, 50.2}, 2), QSize(201, 100));
    EXPECT_EQ(Screenshot::captureSize({100.25, 50.75}, 1), QSize(100, 51));
}

TEST(ScreenshotRulesTest, FileNamesCarryTheTwelveHourTime) {
    const QDate day(2024, 3, 5);
    // The hour has no leading zero while minutes and seconds keep theirs, so 16:07:09 reads
    // 4.07.09 PM. Midnight and noon are the edges: hour 0 is written 12 AM and hour 12 stays 12
    // PM.
    const struct {
        QTime time;
        const char* expected;
    } table[] = {
        {QTime(16, 7, 9), "Orlune Screenshot 2024-03-05 at 4.07.09 PM.png"},
        {QTime(21, 5, 3), "Orlune Screenshot 2024-03-05 at 9.05.03 PM.png"},
        {QTime(0, 0, 0), "Orlune Screenshot 2024-03-05 at 12.00.00 AM.png"},
        {QTime(12, 30, 0), "Orlune Screenshot 2024-03-05 at 12.30.00 PM.png"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(Screenshot::fileName(QDateTime(day, row.time)), QString::fromUtf8(row.expected));
    }
}

}  // namespace
