// A scrolling capture of a page that fills the whole display, on the Xvfb
// server: the bar has no room outside the region and shows once the first
// frame is taken; the joined picture shows none of it, nor of the pinned
// shot and preview cards that were up before, and is the whole page.
#include "panels_rig.h"
#include "platform/screen/display_map.h"
#include "platform/x11/x11_screen_capture.h"
#include "screen/scrolling_capture.h"
#include "screen_ui/pinned_window_controller.h"
#include "screen_ui/preview_window_controller.h"
#include "screen_ui/scrolling_capture_bar.h"
#include "screen_ui/scrolling_capture_controls.h"
#include "support/picture_checks.h"
#include "ui/sheets/floating_panel.h"
#include "ui/painting/palette.h"

#include <QDir>
#include <QGuiApplication>
#include <QMutex>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>

namespace {

constexpr int kStep = 120;

// A page of light noise with lines of dark text, in none of `avoided` colours.
QImage makePage(QSize size, const QSet<QRgb>& avoided) {
    QImage page(size, QImage::Format_RGB32);
    std::mt19937 random(11);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const uint32_t noise = random();
            line[x] = qRgb(static_cast<int>(160 + (noise & 63)), static_cast<int>(170 + (noise >> 8 & 63)),
                           static_cast<int>(150 + (noise >> 16 & 31) + y % 64));
        }
    }
    QPainter painter(&page);
    QFont font = painter.font();
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(QColor(30, 40, 90));
    for (int y = 50; y < size.height(); y += 70) {
        painter.drawText(QPoint(60, y), QStringLiteral("Paragraph %1 of a page that fills the display").arg(y / 70 + 1));
    }
    painter.end();
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            while (avoided.contains(line[x] | 0xff000000u)) line[x] = qRgb((qRed(line[x]) + 1) % 256, qGreen(line[x]), qBlue(line[x]));
        }
    }
    return page;
}

// A borderless window over the whole display showing the page from `top` down.
class PageView final : public QWidget {
public:
    explicit PageView(QImage page)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint), page_(std::move(page)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void scrollTo(int top) {
        top_ = top;
        repaint();
    }
    int top() const { return top_; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(QPoint(0, -top_), page_); }

private:
    QImage page_;
    int top_ = 0;
};

// The X11 service, keeping every frame and telling the test after each grab.
// While the page scrolls, a grab waits for the page to be drawn where it was
// last scrolled to, as a person scrolling a step at a time would see it: a
// grab in the middle of a repaint of the test's own window proves nothing.
// Once our bar shows, the page is looked for around it; a frame showing
// anything else never matches, and is kept as it is once the page has had
// ample time.
class RecordingCapture final : public ScreenCaptureService {
public:
    explicit RecordingCapture(ScreenCaptureService& inner) : inner_(inner) {}
    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override {
        return inner_.shareableContent();
    }
    std::expected<QImage, ScreenCaptureError> grab(uint32_t displayID, std::optional<QRect> pixels) override {
        auto picture = inner_.grab(displayID, pixels);
        if (page && pixels) {
            const bool onMainThread = QThread::currentThread() == qApp->thread();
            const auto drawn = [&] {
                if (!picture) return false;
                const QImage expected = page->copy(pixels->translated(0, scrolledTo.load()));
                QImage shown = picture->convertToFormat(QImage::Format_RGB32);
                // Where our bar stands, the screen shows the bar, not the page.
                if (const QRect bar = covered().translated(-pixels->topLeft()); !bar.isEmpty()) {
                    QPainter(&shown).drawImage(bar.topLeft(), expected.copy(bar));
                }
                return shown == expected;
            };
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!drawn() && std::chrono::steady_clock::now() < giveUp) {
                if (onMainThread) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                else QThread::msleep(10);
                picture = inner_.grab(displayID, pixels);
            }
        }
        if (picture) {
            const QMutexLocker lock(&mutex);
            frames.append(picture->convertToFormat(QImage::Format_RGB32));
        }
        if (afterGrab) afterGrab();
        return picture;
    }
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t windowID) override {
        return inner_.grabWindow(windowID);
    }
    QList<QImage> takenFrames() {
        const QMutexLocker lock(&mutex);
        return frames;
    }
    // Where our bar stands on the display, from now on (pixels of the display).
    void setCovered(const QRect& bar) {
        const QMutexLocker lock(&mutex);
        covered_ = bar;
    }
    QRect covered() {
        const QMutexLocker lock(&mutex);
        return covered_;
    }
    std::function<void()> afterGrab;  // on the grabbing thread
    const QImage* page = nullptr;      // the page the screen shows, once it does
    std::atomic<int> scrolledTo = 0;   // its row at the top of the display

private:
    ScreenCaptureService& inner_;
    QRect covered_;
    QMutex mutex;
    QList<QImage> frames;
};

// A picker that picks a fixed region of a display as soon as it is asked.
class FixedPicker final : public RegionPicking {
public:
    FixedPicker(QRectF rect, uint32_t displayID) : rect_(rect), displayID_(displayID) {}
    void pick(bool, const Confirmation&, Completion completion) override {
        ++picks;
        QMetaObject::invokeMethod(
            qApp, [completion, selection = Selection{rect_, displayID_, std::nullopt}] { completion(selection); },
            Qt::QueuedConnection);
    }
    int picks = 0;

private:
    QRectF rect_;
    uint32_t displayID_;
};

QSet<QRgb> coloursOf(const QImage& picture) {
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) colours.insert(line[x] | 0xff000000u);
    }
    return colours;
}

int pixelsIn(const QImage& picture, const QSet<QRgb>& colours) {
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    int found = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) found += colours.contains(line[x] | 0xff000000u) ? 1 : 0;
    }
    return found;
}

// The row of the page a frame starts at, when the whole frame is that part of the page.
// Both are RGB32; their unused alpha byte is left out of the comparison.
std::optional<int> placeInPage(const QImage& frame, const QImage& page) {
    if (frame.isNull() || frame.width() > page.width()) return std::nullopt;
    const auto rowsEqual = [&](int frameRow, int pageRow) {
        const auto* a = reinterpret_cast<const QRgb*>(frame.constScanLine(frameRow));
        const auto* b = reinterpret_cast<const QRgb*>(page.constScanLine(pageRow));
        for (int x = 0; x < frame.width(); ++x) {
            if ((a[x] ^ b[x]) & 0x00ffffffu) return false;
        }
        return true;
    };
    for (int top = 0; top + frame.height() <= page.height(); ++top) {
        // The first row rules out almost every offset before the rest is read.
        if (!rowsEqual(0, top)) continue;
        int row = 1;
        while (row < frame.height() && rowsEqual(row, top + row)) ++row;
        if (row == frame.height()) return top;
    }
    return std::nullopt;
}

QString lookFolder() {
    const QString folder = QDir(qEnvironmentVariable("ORLUNE_BUILD_DIR", QStringLiteral(SCREEN_UI_TESTS_BUILD_DIR)))
                               .filePath(QStringLiteral("mends-shots"));
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

TEST(ScrollingBarOutOfFrame, AFullDisplayPageIsJoinedWithoutAnyOfTheBar) {
    ScopedTimeScale realTime(1);
    auto service = X11ScreenCapture::open();
    ASSERT_TRUE(service);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect display = screen->geometry();

    PanelsRig rig;
    RecordingCapture recording(**service);
    Screenshot engine{rig.preferences, recording, rig.notifications};
    auto owned = std::make_unique<ScrollingCapture>(recording);
    ScrollingCapture* scrolling = owned.get();
    engine.setScrolling(std::move(owned));
    ScrollingCaptureBar bar(engine, rig.preferences, {.screenOf = [screen](uint32_t) { return screen; }, .session = WindowSession::x11});

    // What our panels are made of: the pixels of the bar's controls, drawn
    // without a screen, and of the shot that will be pinned.
    const auto content = (*service)->shareableContent();
    ASSERT_TRUE(content);
    const uint32_t displayID = DisplayMap(content->monitors, QGuiApplication::screens()).displayID(screen);
    const QRectF region(QPointF(0, 0), QSizeF(display.size()));
    QSet<QRgb> barColours;
    {
        ScrollingCaptureControls controls(*scrolling);
        Palette::applyColorScheme(&controls, rig.preferences.panelColorScheme());
        controls.adjustSize();
        barColours = coloursOf(controls.grab().toImage());
    }
    ASSERT_FALSE(barColours.isEmpty());
    const Screenshot::Shot pinnedShot = PanelsRig::madeUpShot(QSize(400, 300));
    barColours.unite(coloursOf(pinnedShot.image));

    const QImage page = makePage(QSize(display.width(), 2 * display.height() + 500), barColours);
    const int lastTop = page.height() - display.height();
    PageView view(page);
    view.setGeometry(display);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }));
    const QImage top = page.copy(0, 0, display.width(), display.height());
    ASSERT_TRUE(spinUntil([&] {
        const auto grabbed = (*service)->grab(displayID, display);
        return grabbed && grabbed->convertToFormat(QImage::Format_RGB32) == top;
    }));

    // A pinned shot and the preview cards are up over the page when the
    // scrolling shot is asked for, as the application wires them.
    PreviewWindowController previews(engine, rig.preferences);
    previews.build();
    PinnedWindowController pins(rig.preferences);
    QObject::connect(&engine, &Screenshot::takingScrollingShotChanged, &pins, &PinnedWindowController::standAside);
    QObject::connect(&engine, &Screenshot::scrollingBegan, &bar, &ScrollingCaptureBar::show);
    pins.pin(pinnedShot, ColorScheme::light);
    engine.take(Screenshot::Shape::display);
    ASSERT_TRUE(spinUntil([&] { return engine.shots().size() == 1 && previews.panel()->isVisible(); }));
    FloatingPanel* pinPanel = pins.panel(pinnedShot.id);
    ASSERT_NE(pinPanel, nullptr);
    ASSERT_TRUE(spinUntil([&] { return pinPanel->windowHandle() && pinPanel->windowHandle()->isExposed(); }));
    const auto withPanels = (*service)->grab(displayID, std::nullopt);
    ASSERT_TRUE(withPanels);
    EXPECT_FALSE(placeInPage(withPanels->convertToFormat(QImage::Format_RGB32), page))
        << "the pinned shot and the cards are on the screen before the capture";

    engine.setPicker(std::make_unique<FixedPicker>(region, displayID));
    recording.page = &page;
    recording.afterGrab = [&view, &recording, lastTop] {
        const int next = std::min(recording.scrolledTo.load() + kStep, lastTop);
        recording.scrolledTo = next;
        QMetaObject::invokeMethod(&view, [&view, next] { view.scrollTo(next); }, Qt::QueuedConnection);
    };
    const qsizetype framesBefore = recording.takenFrames().size();
    engine.take(Screenshot::Shape::scrolling);
    ASSERT_TRUE(spinUntil([&] { return engine.isTakingScrollingShot(); }));
    EXPECT_FALSE(previews.panel()->isVisible()) << "the cards leave the screen for the capture";
    EXPECT_FALSE(pinPanel->isVisible()) << "the pinned shot leaves the screen for the capture";
    ASSERT_TRUE(spinUntil([&] { return bar.panel() != nullptr; }, std::chrono::seconds(30)));
    FloatingPanel* panel = bar.panel();
    ASSERT_TRUE(spinUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); },
                          std::chrono::seconds(30)));
    EXPECT_TRUE(panel->geometry().intersects(display)) << "no room outside: the bar lies over the region";
    recording.setCovered(panel->geometry().adjusted(-16, -16, 16, 16));
    EXPECT_TRUE(scrolling->leavesPartOut());
    // The screen while the bar shows, for a person to look at; where the bar
    // is, the screen shows its colours (whatever the server draws for it).
    const auto onScreen = (*service)->grab(displayID, std::nullopt);
    ASSERT_TRUE(onScreen);
    const QImage screenshot = onScreen->convertToFormat(QImage::Format_RGB32);
    const QRect barOnScreen = panel->geometry().intersected(display);
    // The bar's preview shows the page itself, scaled: it is left out.
    const QRect inner = barOnScreen.adjusted(8, 8, -8, -8);
    QImage barPicture = screenshot.copy(inner);
    for (const QWidget* child : bar.controls()->findChildren<QWidget*>()) {
        if (child->size() != ScrollingCaptureControls::kPreviewSize) continue;
        const QRect preview(child->mapTo(panel, QPoint(0, 0)) + panel->geometry().topLeft(), child->size());
        QPainter(&barPicture).fillRect(preview.translated(-inner.topLeft()), barPicture.pixel(0, 0));
    }
    barColours.unite(coloursOf(barPicture));
    EXPECT_TRUE(screenshot.save(QDir(lookFolder()).filePath(QStringLiteral("full-display-capture-screen.png"))));
    const QSet<QRgb> pageColours = coloursOf(page);
    QSet<QRgb> shared = barColours;
    shared.intersect(pageColours);
    ASSERT_TRUE(shared.isEmpty()) << shared.size() << " colours of the bar are on the page: the check would be blind";

    ASSERT_TRUE(spinUntil([&] { return view.top() == lastTop && scrolling->frameCount() >= 3; },
                          std::chrono::seconds(120)));
    // One more frame after the last scroll, so the page's end is in the stitch.
    const qsizetype framesAtEnd = recording.takenFrames().size();
    ASSERT_TRUE(spinUntil([&] { return recording.takenFrames().size() > framesAtEnd + 1; }, std::chrono::seconds(60)));
    bar.done();
    // The cards of earlier shots may have timed out meanwhile: the newest is the joined page.
    ASSERT_TRUE(spinUntil([&] { return !engine.shots().isEmpty() && engine.shots().back().image.height() > display.height(); },
                          std::chrono::seconds(60)));
    recording.afterGrab = nullptr;
    EXPECT_FALSE(engine.isTakingScrollingShot());
    EXPECT_TRUE(pinPanel->isVisible()) << "the pinned shot is back";
    EXPECT_TRUE(spinUntil([&] { return previews.panel()->isVisible(); }, std::chrono::seconds(30))) << "the cards are back";
    const QImage joined = engine.shots().back().image.convertToFormat(QImage::Format_RGB32);
    const QString look = QDir(lookFolder()).filePath(QStringLiteral("full-display-capture-joined.png"));
    EXPECT_TRUE(joined.save(look));

    const QList<QImage> frames = recording.takenFrames().mid(framesBefore);
    ASSERT_GE(frames.size(), 4);
    // The first frame is taken before the bar shows; the later ones show it,
    // and are matched and joined beside it.
    EXPECT_EQ(pixelsIn(frames.front(), barColours), 0) << "the first frame shows the bar";
    EXPECT_TRUE(placeInPage(frames.front(), page)) << "the first frame is not a part of the page";
    EXPECT_EQ(pixelsIn(joined, barColours), 0) << "see " << look.toStdString();
    EXPECT_TRUE(isNotBlank(joined));
    EXPECT_EQ(joined.size(), page.size()) << "see " << look.toStdString();
    EXPECT_TRUE(joined == page) << "the joined picture is the whole page; see " << look.toStdString();
}
