// The screenshot panels on a real X server: dragging a card out hands over the
// file, and pictures of each panel for a person to look at.
#include "panels_rig.h"
#include "screen_ui/capture_bar.h"
#include "screen_ui/capture_bar_controller.h"
#include "ui/controls/capsule_button.h"
#include "screen_ui/pinned_shot.h"
#include "screen_ui/pinned_window_controller.h"
#include "screen_ui/preview_window_controller.h"
#include "screen_ui/shot_preview.h"
#include "screen_ui/shot_preview_layer.h"
#include "ui/sheets/floating_panel.h"
#include "ui/sheets/popover.h"

#include "core/app_commands.h"
#include "platform/x11/x11_size_hints.h"
#include "screen/screen_recorder.h"
#include "support/screen/system_screen_recorder.h"
#include "screen/scrolling_capture.h"
#include "screen_ui/scrolling_capture_bar.h"
#include "screen_ui/scrolling_capture_controls.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A window that takes drops and keeps what it was given.
class DropWindow : public QWidget {
public:
    // Qt sends drag events only to widgets that accept drops, so without this call none of the
    // handlers below would run. With no frame, the geometry a test sets is the very area that
    // takes the drop.
    DropWindow() {
        setAcceptDrops(true);
        setWindowFlags(Qt::FramelessWindowHint);
    }
    // Empty until a drop arrives, so a test can poll it to learn that the drag has ended here.
    QList<QUrl> urls;
    QString text;

protected:
    // An enter event left unaccepted would shut this window out of the rest of the drag, the drop
    // included.
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    // The mime data belongs to the drag and may be gone after the event, so its values are copied
    // out here.
    void dropEvent(QDropEvent* event) override {
        urls = event->mimeData()->urls();
        text = event->mimeData()->text();
        event->acceptProposedAction();
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(60, 60, 70)); }
};

// A desktop to photograph the panels on.
class Backdrop : public QWidget {
public:
    // Covers the whole primary screen, so the margin around a photographed panel shows the
    // gradient and not whatever else is on the server.
    Backdrop() {
        setWindowFlags(Qt::FramelessWindowHint);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(38, 70, 120));
        gradient.setColorAt(1, QColor(150, 90, 120));
        painter.fillRect(rect(), gradient);
    }
};

// A screen whose every grab looks different: a window of its own colour with a few lines of text.
class PictureScreen final : public ScreenCaptureService {
public:
    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override { return screens.shareableContent(); }
    // Ignores the display number and uses only the size of the asked rectangle, not its position.
    // Without a rectangle the picture is 1600 by 1000.
    std::expected<QImage, ScreenCaptureError> grab(uint32_t, std::optional<QRect> pixels) override {
        const QSize size = pixels ? pixels->size() : QSize(1600, 1000);
        QImage picture(size, QImage::Format_ARGB32);
        // Steps the hue by 67 degrees a grab: 200, 267, 334, then 401 wrapped to 41. The counter
        // goes up here, so the text drawn below already counts from 1.
        const QColor hue = QColor::fromHsv((grabs++ * 67 + 200) % 360, 120, 235);
        picture.fill(QColor(235, 236, 240));
        QPainter painter(&picture);
        // Everything is a fraction of the size, so small regions get the same layout. At 1600 by
        // 1000 the top strip is 111 pixels high, the window starts at 133, 200 and the text is 71
        // pixels high.
        painter.fillRect(QRect(0, 0, size.width(), size.height() / 9), hue.darker(130));
        painter.fillRect(QRect(size.width() / 12, size.height() / 5, size.width() * 5 / 6, size.height() * 2 / 3), hue);
        QFont font;
        font.setPixelSize(size.height() / 14);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(size.width() / 9, size.height() / 4, size.width() * 3 / 4, size.height() / 2),
                         Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Meeting notes %1\nhttps://orlune.example/notes").arg(grabs));
        return picture;
    }
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t) override {
        return std::unexpected(ScreenCaptureError::noDisplay());
    }
    FakeScreenCaptureService screens;
    int grabs = 0;
};

// Makes the folder on each call, because saving an image does not create missing folders and would
// just return false.
QString picturePath(const QString& name) {
    const QString folder = qEnvironmentVariable("ORLUNE_BUILD_DIR") + QStringLiteral("/pictures/screen_panels");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// A fatal assertion needs a function that returns void, and it leaves only this helper: the
// calling test goes on after a failure here.
void waitExposed(QWidget* widget) {
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
}

// The screen where the widget is, a margin around it, once the server has
// drawn it: two grabs in a row, a turn of the event loop apart, are the same.
QImage photograph(const QRect& area) {
    // Window 0 stands for the whole screen, so the area is in screen coordinates and the picture
    // holds every window that lies there, not just one widget.
    const auto grab = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    QImage last = grab();
    // The result is not checked: if the area never comes to rest before the wait gives up, the
    // caller gets the latest grab.
    spinUntil([&] {
        QImage now = grab();
        const bool settled = now == last;
        // Moved only after the comparison, so that each grab is held against the one before it.
        last = std::move(now);
        return settled;
    });
    return last;
}

TEST(ScreenPanelsX11, DroppingACardHandsOverTheFile) {
    const ScopedTimeScale time(0);
    const QString file = QDir::temp().filePath(QStringLiteral("Orlune Screenshot drag.png"));
    const Screenshot::Shot shot = PanelsRig::madeUpShot(QSize(640, 400), file);
    // The test compares the dropped URL with this path, and the image is written there before the
    // card that offers it is made.
    ASSERT_TRUE(shot.image.save(file));
    ShotPreview card(shot, PreviewCorner::bottomRight, 0);
    card.setWindowFlags(Qt::FramelessWindowHint);
    card.move(100, 100);
    waitExposed(&card);
    DropWindow target;
    // Covers x from 700 to 939 and y from 120 to 319, clear of the card's corner at 100, 100. The
    // pointer's last two stops, 800, 220 and 810, 222, both fall inside.
    target.setGeometry(700, 120, 240, 200);
    waitExposed(&target);

    // A separate process moves the server's real pointer while this one keeps handling events,
    // which a drag needs on both its sides. It presses at 250, 190 over the card, moves off in
    // steps and lets go over the target. The sleeps, 1.2 seconds in all, give the event loop time
    // to see each step, and the second stop inside the target gives it a move before the release.
    QProcess pointer;
    pointer.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("250"), QStringLiteral("190"), QStringLiteral("mousedown"),
                   QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousemove"),
                   QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("sleep"), QStringLiteral("0.2"),
                   QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("210"), QStringLiteral("sleep"),
                   QStringLiteral("0.2"), QStringLiteral("mousemove"), QStringLiteral("800"), QStringLiteral("220"),
                   QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousemove"), QStringLiteral("810"),
                   QStringLiteral("222"), QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mouseup"),
                   QStringLiteral("1")});
    ASSERT_TRUE(pointer.waitForStarted());
    // Also ends when the script exits, so a script that fails early does not cost the full ten
    // seconds.
    ASSERT_TRUE(spinUntil([&] { return !target.urls.isEmpty() || pointer.state() == QProcess::NotRunning; },
                          std::chrono::seconds(10)));
    // The release is the script's last command, so the process can be gone before the drop has
    // been delivered. This second wait covers that gap.
    spinUntil([&] { return !target.urls.isEmpty(); }, std::chrono::seconds(3));
    // Destroying a process object that still runs would kill the process, so it gets up to five
    // seconds to end by itself.
    pointer.waitForFinished(5000);
    ASSERT_EQ(target.urls.size(), 1);
    EXPECT_EQ(target.urls.first(), QUrl::fromLocalFile(file));
    // The plain text is the bare path, while the URL above is its file form.
    EXPECT_EQ(target.text, file);
    QFile::remove(file);
}

TEST(ScreenPanelsX11, APinAsksTheWindowManagerToKeepTheShotsProportions) {
    const ScopedTimeScale time(0);
    PanelsRig rig;
    PinnedWindowController pins(rig.preferences, {[] { return QPoint(100, 100); }, {}, WindowSession::x11});
    const Screenshot::Shot shot = PanelsRig::madeUpShot(QSize(2000, 300));
    pins.pin(shot, ColorScheme::light);
    FloatingPanel* panel = pins.panel(shot.id);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // The wide shot is scaled to a width of 560, and its height follows: 300 * 560 / 2000 = 84.
    EXPECT_EQ(panel->size(), QSize(560, 84));
    // The hint is read from the native window, which is why the panel has to be exposed first, and
    // it is polled because it may be set a little later.
    EXPECT_TRUE(spinUntil([&] { return X11SizeHints::aspect(panel->windowHandle()) == QSize(560, 84); }));
    // The toolkit rewrites the size hints when the geometry changes: the aspect stays.
    panel->resize(280, 42);
    // 280 by 42 is exactly half of 560 by 84, so the resize itself keeps the proportions. The hint
    // is still expected in its first numbers, not in the halved ones.
    ASSERT_TRUE(spinUntil([&] { return panel->size() == QSize(280, 42); }));
    EXPECT_TRUE(spinUntil([&] { return X11SizeHints::aspect(panel->windowHandle()) == QSize(560, 84); }));
}

TEST(ScreenPanelsX11, PicturesOfThePanels) {
    const ScopedTimeScale time(0);
    // Shown before any panel, so that the panels opened later lie over it. Each block below has
    // its own scope, which takes its controller down before the next picture.
    Backdrop backdrop;
    waitExposed(&backdrop);
    PanelsRig rig;
    rig.preferences.setPreviewSeconds(0);  // the cards stay for their picture

    // The preview panel with three fanned cards and a link chip, then piled.
    {
        // The order matters: the locals go in reverse, so the controller ends before the engine it
        // watches, and the engine before the screen it grabs from.
        PictureScreen screen;
        Screenshot engine(rig.preferences, screen, rig.notifications);
        PreviewWindowController preview(engine, rig.preferences, {[] { return QPoint(200, 200); }, {}, WindowSession::x11});
        preview.build();
        for (int i = 0; i < 3; ++i) {
            engine.take(Screenshot::Shape::display);
            // Each shot must have arrived before the next is taken, so the count grows by one a
            // round and the three cards come in a known order.
            ASSERT_TRUE(spinUntil([&] { return engine.shots().size() == i + 1; }));
        }
        ASSERT_TRUE(spinUntil([&] { return preview.panel()->isVisible() && preview.layer()->cards().size() == 3; }));
        // The finding is handed in directly, so the chip does not depend on anything reading the
        // link out of the picture.
        preview.layer()->setFindings({ShotFinding::linkFinding(QUrl(QStringLiteral("https://orlune.example/notes")))});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.panel()));
        // Measured once and used for both pictures, so the fanned and the piled cards are seen in
        // the same frame.
        const QRect area = preview.panel()->frameGeometry().adjusted(-20, -20, 20, 20);
        EXPECT_TRUE(photograph(area).save(picturePath(QStringLiteral("preview_fanned.png"))));
        rig.preferences.setPreviewStack(PreviewStack::piled);
        EXPECT_TRUE(photograph(area).save(picturePath(QStringLiteral("preview_piled.png"))));
        for (const Screenshot::Shot& shot : engine.shots()) engine.dismiss(shot);
        // The panel has to be gone before the next block, or it could end up in that picture.
        spinUntil([&] { return !preview.panel()->isVisible(); });
    }

    // A hovered pin with its chrome and the blur.
    {
        rig.preferences.setPinnedHoverBlur(true);
        PinnedWindowController pins(rig.preferences, {[] { return QPoint(300, 200); }, {}, WindowSession::x11});
        const Screenshot::Shot shot = PanelsRig::madeUpShot(QSize(520, 320));
        pins.pin(shot, ColorScheme::dark);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pins.panel(shot.id)));
        // Hovering is set on the view itself, so the picture does not depend on where the real
        // pointer happens to be.
        pins.view(shot.id)->setHovering(true);
        const QRect area = pins.panel(shot.id)->frameGeometry().adjusted(-20, -20, 20, 20);
        EXPECT_TRUE(photograph(area).save(picturePath(QStringLiteral("pin_hovered.png"))));
    }

    // The capture bar with Options open.
    {
        SystemScreenRecorder systemScreen;
        ScreenRecorder& recorder = systemScreen.recorder;
        AppCommands commands;
        CaptureBarController bar(rig.engine, recorder, rig.preferences, commands,
                                 {.pointer = [] { return QPoint(500, 500); }, .session = WindowSession::x11});
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.panel()));
        bar.bar()->toggleOptions();
        // The popover exists only once Options is open, and the lines below dereference it, so a
        // missing one has to stop the test here.
        ASSERT_TRUE(bar.bar()->optionsPopover());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.bar()->optionsPopover()));
        // Above the Options button, its arrow at the button's middle, over none of the bar's buttons.
        const QWidget* options = bar.bar()->optionsButton();
        // A child widget's position is relative to its parent, while the popover's frame is in
        // screen coordinates. Mapping the button to the screen makes the two comparable.
        const QRect button(options->mapToGlobal(QPoint(0, 0)), options->size());
        const QRect popover = bar.bar()->optionsPopover()->frameGeometry();
        EXPECT_LE(popover.bottom(), button.top());
        // The centre of a rectangle is rounded to whole pixels, so an even and an odd width can
        // differ by one even when they are aligned.
        EXPECT_LE(std::abs(popover.center().x() - button.center().x()), 1);
        // The popover reaches beyond the bar's own frame, so the area is the union of both.
        const QRect area = bar.panel()->frameGeometry().united(bar.bar()->optionsPopover()->frameGeometry())
                               .adjusted(-20, -20, 20, 20);
        EXPECT_TRUE(photograph(area).save(picturePath(QStringLiteral("capture_bar_options.png"))));
        bar.bar()->optionsPopover()->close();
    }

    // The scrolling bar before the first frame and after three.
    {
        // This block runs with a scale of 0.1 in place of the 0 set at the top of the test.
        const ScopedTimeScale sampling(0.1);
        ScrollingScreen page;
        // The first frame and two scrolls after it make the three frames that the second round
        // waits for.
        page.scrolls = 2;
        FakeScreenCaptureService nothing;
        // Gives the first round a screen that yields no frame, so the bar is photographed while
        // the count is still 0.
        nothing.failing = true;
        for (const int frames : {0, 3}) {
            // The two services are different types, and the conditional operator needs a common
            // one, hence the casts to the base.
            auto capture = std::make_unique<ScrollingCapture>(frames == 0 ? static_cast<ScreenCaptureService&>(nothing)
                                                                           : static_cast<ScreenCaptureService&>(page));
            // Ownership moves to the engine on the next line, so the plain pointer is taken first.
            // It is good only until the next round hands the engine another capture.
            ScrollingCapture* scrolling = capture.get();
            rig.engine.setScrolling(std::move(capture));
            ScrollingCaptureBar bar(rig.engine, rig.preferences);
            const QRectF region(300, 200, 600, 500);
            scrolling->begin(region, rig.screen.monitors.front().number);
            bar.show(region);
            // It shows once the first frame is in, or after a while without one.
            ASSERT_TRUE(spinUntil([&] { return bar.panel()->isVisible(); }));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.panel()));
            if (frames > 0) {
                ASSERT_TRUE(spinUntil([&] { return scrolling->frameCount() == frames; }));
            }
            const QRect area = bar.panel()->frameGeometry().adjusted(-20, -20, 20, 20);
            EXPECT_TRUE(photograph(area).save(
                picturePath(QStringLiteral("scrolling_bar_%1_frames.png").arg(frames))));
            // Ends this round's capture while its bar still exists and before the next round
            // replaces it.
            bar.cancel();
        }
    }
}

}  // namespace
