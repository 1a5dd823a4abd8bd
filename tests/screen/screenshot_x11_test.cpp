// The screenshot engine end to end on the Xvfb server: the window it picks
// among real X windows, and the PNG files of display and window shots.
#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "platform/x11/x11_screen_capture.h"
#include "screen/screenshot.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/picture_checks.h"
#include "support/spin_until.h"
#include "support/x11/four_window_scene.h"
#include "support/x11/x11_scene.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What was not found keeps a value no good file gives: an invalid size, colour type -1 and empty
// optionals. A file that is missing or is no PNG therefore fails the comparisons in the tests.
struct PngFacts {
    QSize size;
    int colourType = -1;
    std::optional<quint32> dotsPerUnitX, dotsPerUnitY;
    std::optional<int> unit;
};

// Reads the chunks of a PNG file by hand, so the test does not trust the
// same library that wrote it.
PngFacts readPng(const QString& path) {
    QFile file(path);
    PngFacts facts;
    if (!file.open(QIODevice::ReadOnly)) return facts;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n")) return facts;
    // The signature just checked is 8 bytes long. From there each chunk is a 4-byte big-endian
    // length, a 4-byte type, the data and a 4-byte checksum, which is skipped without being
    // verified.
    qsizetype at = 8;
    while (at + 8 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        const QByteArray type = bytes.mid(at + 4, 4);
        const char* data = bytes.constData() + at + 8;
        // Checked before the data is read: a chunk that claims to run past the end of the file
        // stops the walk, and the facts found so far are kept.
        if (at + 12 + qsizetype(length) > bytes.size()) break;
        if (type == "IHDR") {
            facts.size = QSize(int(qFromBigEndian<quint32>(data)), int(qFromBigEndian<quint32>(data + 4)));
            // Width and height fill the first 8 bytes and the bit depth is byte 8, so the colour
            // type is byte 9.
            facts.colourType = static_cast<uchar>(data[9]);
        } else if (type == "pHYs") {
            facts.dotsPerUnitX = qFromBigEndian<quint32>(data);
            facts.dotsPerUnitY = qFromBigEndian<quint32>(data + 4);
            facts.unit = static_cast<uchar>(data[8]);
        } else if (type == "IEND") {
            break;
        }
        // The 12 bytes are length, type and checksum, which the stated length leaves out. An IHDR
        // with 13 bytes of data at 8 puts the next chunk at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return facts;
}

class ScreenshotX11Test : public ::testing::Test {
protected:
    // If the X11 service does not open, service_ and engine_ stay null. A constructor cannot use a
    // fatal assertion, so each test asserts the pointer it needs before using it.
    ScreenshotX11Test() {
        auto service = X11ScreenCapture::open();
        if (service) service_ = std::move(*service);
        if (service_) engine_ = std::make_unique<Screenshot>(preferences_, *service_, notifications_);
        if (engine_) QObject::connect(engine_.get(), &Screenshot::saved, [this](const QString& file) { saved_.append(file); });
    }

    // Declared first, so the time scale is in force before the service and the engine are made,
    // and lasts until both are gone.
    ScopedTimeScale time_{0};
    const AppPreferences::DesktopScheme desktop_ = [] { return ColorScheme::light; };
    AppPreferences preferences_{desktop_};
    FakeDesktopNotifications notifications_;
    std::unique_ptr<X11ScreenCapture> service_;
    // Declared after the preferences, notifications and service it is built from, so it is
    // destroyed before them.
    std::unique_ptr<Screenshot> engine_;
    QStringList saved_;
};

TEST_F(ScreenshotX11Test, AmongRealWindowsTheTitledNamedLargeEnoughOneIsTaken) {
    const FourWindowScene scene;
    ASSERT_TRUE(service_);
    const auto content = service_->shareableContent();
    ASSERT_TRUE(content);
    const auto ours = scene.ours(content->windows);
    // One list serves as the candidates and as the stacking order, so a window left out of it
    // cannot win. No focus is passed, so size, title and application name decide.
    const auto taken = Screenshot::frontmostWindow(ours, ours);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->windowID, scene.alpha);
}

TEST_F(ScreenshotX11Test, ADisplayShotIsTheWholeScreenAsA72DpiRgbPng) {
    ASSERT_TRUE(engine_);
    // A scene for a person to look at: a few windows and one of our own widgets.
    X11Scene scene;
    scene.addWindow({QRect(80, 80, 640, 400), QColor(40, 90, 200), QStringLiteral("Blue"), QStringLiteral("App")});
    scene.addWindow({QRect(560, 300, 500, 500), QColor(250, 200, 40), QStringLiteral("Yellow"), QStringLiteral("App")});
    QLabel label(QStringLiteral("Orlune screenshot test scene"));
    label.setStyleSheet(QStringLiteral("background: white; color: black; font-size: 28px; padding: 20px;"));
    label.move(1200, 200);
    label.show();
    // Being visible only means show() was called; the shot needs the window exposed, so that it is
    // really on the screen. The visible check comes first because the window handle exists only
    // once the label has been shown.
    ASSERT_TRUE(spinUntil([&] { return label.isVisible() && label.windowHandle()->isExposed(); }));
    // Lets events still waiting, painting among them, run before the grab.
    QCoreApplication::processEvents();
    scene.sync();

    engine_->take(Screenshot::Shape::display);
    ASSERT_TRUE(spinUntil([&] { return !saved_.isEmpty(); }));
    const QString file = saved_.front();
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("Orlune Screenshot ")));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(preferences_.screenshotDirectory()).absoluteFilePath());
    const PngFacts png = readPng(file);
    EXPECT_EQ(png.size, QSize(1920, 1080));
    EXPECT_EQ(png.colourType, 2) << "RGB: a screen has no alpha to keep";
    // PNG states density per metre: 72 dots per inch / 0.0254 = 2834.6, rounded to 2835.
    EXPECT_EQ(png.dotsPerUnitX, 2835u);
    EXPECT_EQ(png.dotsPerUnitY, 2835u);
    EXPECT_EQ(png.unit, 1) << "metre";
    EXPECT_TRUE(isNotBlank(QImage(file)));
    // The point lies inside the blue window, which starts at (80, 80), and clear of the yellow
    // one, which starts at (560, 300), and of the label.
    EXPECT_EQ(QImage(file).pixelColor(100, 100), QColor(40, 90, 200));
    ASSERT_EQ(engine_->shots().size(), 1);
    EXPECT_EQ(engine_->shots().front().image.deviceIndependentSize(), QSizeF(1920, 1080));

    const QString look = QDir(qEnvironmentVariable("ORLUNE_BUILD_DIR")).filePath(QStringLiteral("screenshot-display.png"));
    // QFile::copy does not overwrite, so a picture left by an earlier run would make the copy
    // fail.
    QFile::remove(look);
    EXPECT_TRUE(QFile::copy(file, look));
}

TEST_F(ScreenshotX11Test, AtScaleTwoTheShotDeclares144DpiAndIsSizedInPoints) {
    // Qt reads QT_SCALE_FACTOR when the application object is made, too early for a test to change
    // it in its own process. The shot is therefore taken in a child run with the variable set.
    const ChildRun child = runChildTests(QStringLiteral("ScreenshotScaleTwoChild.*"),
                                         [] {
                                             QProcessEnvironment extra;
                                             extra.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
                                             return extra;
                                         }());
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    // The exit code alone is not enough: a run whose filter matched nothing, or whose test was
    // skipped, also ends with 0. The count shows that the one test really passed.
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();
}

TEST_F(ScreenshotX11Test, AWindowShotIsTheWindowAtItsOwnPixelSize) {
    ASSERT_TRUE(engine_);
    X11Scene scene;
    const uint32_t a = scene.addWindow({QRect(300, 200, 300, 200), QColor(10, 160, 90), QStringLiteral("Alpha"),
                                        QStringLiteral("AlphaApp")});
    const uint32_t other = scene.addWindow({QRect(700, 200, 400, 300), QColor(90, 10, 160), QStringLiteral("Other"),
                                            QStringLiteral("OtherApp")});
    // A window manager's stacking list that holds only this test's windows, A on top
    // (the windows do not overlap, so the root shows all of A).
    scene.setRootWindows("_NET_CLIENT_LIST_STACKING", {other, a});
    engine_->take(Screenshot::Shape::window);
    ASSERT_TRUE(spinUntil([&] { return !saved_.isEmpty(); }));
    const QImage shot(saved_.front());
    EXPECT_EQ(shot.size(), QSize(300, 200));
    // The middle of the 300 × 200 picture, so window A's colour must be there; the other window
    // would give its own colour and a size of 400 × 300.
    EXPECT_EQ(shot.pixelColor(150, 100), QColor(10, 160, 90));
}

// The window with the focus is taken, however small, rather than the largest
// one behind it (or Orlune's own window).
TEST_F(ScreenshotX11Test, AWindowShotTakesTheFocusedWindowWhateverItsSize) {
    ASSERT_TRUE(engine_);
    X11Scene scene;
    const uint32_t big = scene.addWindow({QRect(300, 200, 400, 300), QColor(90, 10, 160), QStringLiteral("Big"),
                                          QStringLiteral("BigApp")});
    const uint32_t small = scene.addWindow({QRect(800, 200, 160, 60), QColor(200, 120, 20), QStringLiteral("Small"),
                                            QStringLiteral("SmallApp")});
    // The list runs from bottom to top, so Big is in front and large enough to be taken if the
    // focus were ignored. Small is only 60 high, under the limit of 120, so nothing but the active
    // window set next can make it the choice.
    scene.setRootWindows("_NET_CLIENT_LIST_STACKING", {small, big});
    scene.setRootWindows("_NET_ACTIVE_WINDOW", {small});
    engine_->take(Screenshot::Shape::window);
    ASSERT_TRUE(spinUntil([&] { return !saved_.isEmpty(); }));
    const QImage shot(saved_.front());
    EXPECT_EQ(shot.size(), QSize(160, 60));
    EXPECT_EQ(shot.pixelColor(80, 30), QColor(200, 120, 20));
}

// Adds nothing to the fixture; its own suite name lets the parent's filter pick out this test
// alone.
class ScreenshotScaleTwoChild : public ScreenshotX11Test {};

// The DISABLED_ prefix keeps it out of an ordinary run, where the scale is not 2. The check for a
// child run covers the case that disabled tests are switched on by hand.
TEST_F(ScreenshotScaleTwoChild, DISABLED_TheDisplayShot) {
    if (!isChildRun()) GTEST_SKIP() << "runs inside the scale-two test";
    // Makes sure the factor took effect, as all the numbers below depend on it.
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2);
    ASSERT_TRUE(engine_);
    engine_->take(Screenshot::Shape::display);
    ASSERT_TRUE(spinUntil([&] { return !saved_.isEmpty(); }));
    const PngFacts png = readPng(saved_.front());
    EXPECT_EQ(png.size, QSize(1920, 1080));
    // 144 dots per inch / 0.0254 = 5669.3, rounded to 5669. The file keeps all 1920 × 1080 pixels;
    // only the density it declares doubles.
    EXPECT_EQ(png.dotsPerUnitX, 5669u);
    EXPECT_EQ(png.unit, 1);
    ASSERT_EQ(engine_->shots().size(), 1);
    // In points the picture is half its pixel size each way: 1920 / 2 = 960 and 1080 / 2 = 540.
    EXPECT_EQ(engine_->shots().front().image.deviceIndependentSize(), QSizeF(960, 540));
}

}  // namespace
