// The scrolling capture on the Xvfb server: a window shows a tall page that
// the test scrolls after every grab, and the stitch comes out as the page.
#include "core/time_scale.h"
#include "platform/screen/display_map.h"
#include "platform/x11/x11_screen_capture.h"
#include "screen/scrolling_capture.h"
#include "support/picture_checks.h"
#include "support/spin_until.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Rows scrolled after each grab. A view of 300 rows keeps 200 in common with its previous
// position, and 100 is well over the twentieth of the frame (15 rows) that a move must exceed to
// be kept.
constexpr int kStep = 100;

// Draws a page that is the same on every run, because the generator's seed is fixed. The noise
// makes rows differ from one another, which the overlap search needs: on plain paper many shifts
// would match equally well.
QImage makePage(int width, int height) {
    QImage page(width, height, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // One draw serves all three channels, five bits each from bits 0, 8 and 16. The sums
            // stay within a byte: red reaches at most 192 + 31 + 31 = 254, green 231 and blue 241.
            const uint32_t noise = random();
            // Light noise: every row differs, and the text below stays legible.
            line[x] = qRgb(static_cast<int>(192 + (noise & 31) + y % 32), static_cast<int>(200 + (noise >> 8 & 31)),
                           static_cast<int>(210 + (noise >> 16 & 31)));
        }
    }
    QPainter painter(&page);
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int y = 40; y < height; y += 60) painter.drawText(QPoint(20, y), QStringLiteral("Line %1 of the page").arg(y / 60 + 1));
    return page;
}

// A window showing part of a page, scrolled from the top.
class PageView final : public QWidget {
public:
    // Without a frame or a window manager's placement, the page's pixels land exactly on the
    // geometry the test sets, which is also the region it captures.
    explicit PageView(QImage page) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
                                     page_(std::move(page)) {
        // Qt need not clear the background first, as painting covers the whole widget: the page is
        // as wide as the view, and the test never scrolls past the last full view.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Paints before returning, where update() would only schedule it. It touches a widget, so it
    // must run on the GUI thread.
    void scrollTo(int top) {
        top_ = top;
        repaint();
    }
    int top() const { return top_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QPoint(0, -top_), page_);
    }

private:
    QImage page_;
    int top_ = 0;
};

// The X11 service, telling the test after every grab.
class WatchedCapture final : public ScreenCaptureService {
public:
    explicit WatchedCapture(ScreenCaptureService& inner) : inner_(inner) {}
    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override {
        return inner_.shareableContent();
    }
    // The hook runs once the picture has been taken, so a scroll it asks for can only show in a
    // later grab. It runs after a failed grab too.
    std::expected<QImage, ScreenCaptureError> grab(uint32_t displayID, std::optional<QRect> pixels) override {
        auto picture = inner_.grab(displayID, pixels);
        if (afterGrab) afterGrab();
        return picture;
    }
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t windowID) override {
        return inner_.grabWindow(windowID);
    }
    std::function<void()> afterGrab;  // on the grabbing thread

private:
    // Not owned: the wrapped service must outlive this object.
    ScreenCaptureService& inner_;
};

}  // namespace

TEST(ScrollingCaptureX11, AScrolledPageIsStitchedBackWhole) {
    ScopedTimeScale realTime(1);
    auto service = X11ScreenCapture::open();
    ASSERT_TRUE(service);
    const QRect frame(200, 150, 400, 300);
    const QImage page = makePage(frame.width(), 1500);
    // The last position that still fills the view: 1500 - 300 = 1200, reached after twelve steps
    // of 100.
    const int lastTop = page.height() - frame.height();

    PageView view(page);
    view.setGeometry(frame);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }));
    const auto content = (*service)->shareableContent();
    ASSERT_TRUE(content);
    const DisplayMap map(content->monitors, QGuiApplication::screens());
    const uint32_t display = map.displayID(view.screen());
    // The page's top is on the screen before the capture begins.
    const QImage top = page.copy(0, 0, frame.width(), frame.height()).convertToFormat(QImage::Format_ARGB32);
    // Comparing images also compares their formats, so both sides are brought to ARGB32 first. The
    // first frame is kept as it is, so older screen content in it would end up in the stitch.
    ASSERT_TRUE(spinUntil([&] {
        const auto grabbed = (*service)->grab(display, frame);
        return grabbed && grabbed->convertToFormat(QImage::Format_ARGB32) == top;
    }));

    WatchedCapture watched(**service);
    watched.afterGrab = [&view, lastTop] {
        // Grabs run off the GUI thread, so the scroll is queued to the view's thread and runs
        // while spinUntil processes events. At the bottom the minimum holds the position at 1200;
        // further frames are then identical and add no rows.
        QMetaObject::invokeMethod(
            &view, [&view, lastTop] { view.scrollTo(std::min(view.top() + kStep, lastTop)); }, Qt::QueuedConnection);
    };
    ScrollingCapture capture(watched);
    capture.begin(QRectF(frame), display);
    // The first frame gives 300 rows and the scrolls add the other 1200, so the full height means
    // the bottom of the page has been stitched in.
    ASSERT_TRUE(spinUntil([&] { return capture.stitchedImage().height() >= page.height(); }, std::chrono::seconds(30)))
        << "stitched " << capture.stitchedImage().height() << " rows in " << capture.frameCount() << " frames";
    const auto stitched = capture.finish();
    watched.afterGrab = nullptr;
    ASSERT_TRUE(stitched);

    // The stitch is saved before it is compared with the page, so a mismatch leaves a picture to
    // look at. The environment variable takes precedence over the directory compiled in.
    const QString look =
        QDir(qEnvironmentVariable("ORLUNE_BUILD_DIR", QStringLiteral(SCREEN_TESTS_BUILD_DIR))).filePath(QStringLiteral("scrolling-capture-stitched.png"));
    EXPECT_TRUE(isNotBlank(*stitched));
    EXPECT_TRUE(stitched->save(look));
    EXPECT_EQ(stitched->size(), page.size());
    EXPECT_TRUE(stitched->convertToFormat(QImage::Format_RGB32) == page) << "see " << look.toStdString();
    // Only a lower bound, since a grab may come before the queued scroll has run and several steps
    // may then fall between two kept frames.
    EXPECT_GE(capture.frameCount(), 2);
}
