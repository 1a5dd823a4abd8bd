/*
 * Exercises the trim strip as a widget: mouse events go in, and times in the shared editor state,
 * scrubbed signals and painted pixels come out. The fixture fixes a clip of 10 s and a strip of
 * 400 by 52, so a handle moves 37.2 per second and expected values can be worked out by hand.
 * Later tests load clips through setUrl() and wait for thumbnailsLoaded before they look at the
 * film. Pixels are read from a grab of the widget, scaled by its device pixel ratio.
 */
#include "editor_ui/editor_state.h"
#include "editor_ui/trim/trim_strip.h"
#include "support/spin_until.h"
#include "trim_clip_files.h"
#include "ui/painting/palette.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Whether two colours are alike within a few steps a channel.
bool near(QColor a, QColor b, int slack = 6) {
    // The slack is inclusive and applies to each channel by itself; alpha is not compared.
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack &&
           std::abs(a.blue() - b.blue()) <= slack;
}

// `top` laid over `under` as the painter lays it.
QColor over(QColor top, QColor under) {
    // Each channel is top * a + under * (1 - a), and the result is opaque. This gives the colour
    // to expect where a translucent palette colour lies on the window's background.
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a), top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

// Holds one strip on its own state and records each scrubbed time in order, so a test can check
// both the final times and the steps announced on the way.
class TrimStripTest : public ::testing::Test {
protected:
    TrimStripTest() {
        state_.setDuration(10);
        state_.setTrimEnd(10);
        strip_.resize(400, 52);
        QObject::connect(&strip_, &TrimStrip::scrubbed, [this](double t) { scrubs_.push_back(t); });
    }

    // Sends the event directly to the strip, past the window's choice of receiver, so a point
    // outside its rectangle reaches it too. A move has no causing button but must report the left
    // one as held.
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, strip_.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&strip_, &event);
    }
    void press(QPointF at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void moveTo(QPointF at) { send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    // The distances are measured from the press and are not increments: {50, 0} goes out by 50 and
    // back to the start. The release happens at the last of them.
    void drag(QPointF from, std::vector<double> dxs) {
        press(from);
        for (const double dx : dxs) moveTo(from + QPointF(dx, 0));
        release(from + QPointF(dxs.empty() ? 0 : dxs.back(), 0));
    }

    QImage picture() { return strip_.grab().toImage(); }

    // The state comes before the strip, which is built on it and must be destroyed first.
    EditorState state_;
    TrimStrip strip_{state_};
    std::vector<double> scrubs_;
};

TEST_F(TrimStripTest, HasTheHandleWidthAndHeightOfTheEditor) {
    EXPECT_EQ(strip_.handleWidth(), 14);
    EXPECT_EQ(strip_.stripHeight(), 52);
    EXPECT_EQ(strip_.height(), 52);
    EXPECT_FALSE(strip_.playhead());
    EXPECT_DOUBLE_EQ(strip_.geometryNow().usable, 372);
}

// The strip keeps no times of its own: its setters write to the state, and a change made there
// shows in start() and in the geometry at once.
TEST_F(TrimStripTest, TimesAreTheEditorStates) {
    strip_.setStart(2.5);
    strip_.setEnd(7.5);
    EXPECT_EQ(state_.trimStart(), 2.5);
    EXPECT_EQ(state_.trimEnd(), 7.5);
    state_.setTrimStart(1);
    EXPECT_EQ(strip_.start(), 1);
    // One second of ten on 372 usable is 37.2.
    EXPECT_DOUBLE_EQ(strip_.geometryNow().xs, 37.2);
}

// Each move that changes a time or repeats it during a drag is announced once, with the value
// after clamping. In "out and back" the start handle at 2 s spans 74.4 to 88.4, so the press at
// 81.4 is its middle; a move of 50 adds 500 / 372 s and the return announces 2 again.
TEST_F(TrimStripTest, DraggingAHandleWritesAndAnnouncesEachTime) {
    struct Case {
        const char* name;
        double start, end;
        QPointF press;
        std::vector<double> moves;
        double wantStart, wantEnd;
        std::vector<double> scrubs;
    };
    const std::vector<Case> cases{
        {"start half way", 0, 10, {7, 26}, {93, 186}, 5.0, 10, {2.5, 5.0}},
        {"start from its hit margin", 0, 10, {-2 + 1, 2}, {186}, 5.0, 10, {5.0}},
        {"start past the end", 0, 6, {7, 26}, {300}, 5.8, 6, {5.8}},
        {"end past the start", 4, 10, {393, 26}, {-400}, 4, 4.2, {4.2}},
        {"end past the clip", 0, 8, {320, 26}, {200}, 0, 10, {10}},
        {"out and back", 2, 10, {81.4, 26}, {50, 0}, 2, 10, {2 + 500.0 / 372, 2}},
        {"under the slop", 2, 10, {81.4, 26}, {0.5}, 2, 10, {}},
        {"a press on no handle", 2, 8, {200, 26}, {100}, 2, 8, {}},
        // Where the hit areas overlap the end handle, drawn last, is taken.
        {"overlap", 5, 5.2, {203, 26}, {37.2}, 5, 6.2, {6.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.setTrimStart(c.start);
        state_.setTrimEnd(c.end);
        // Times announced by the case before must not count in this one.
        scrubs_.clear();
        drag(c.press, c.moves);
        EXPECT_NEAR(state_.trimStart(), c.wantStart, 1e-9);
        EXPECT_NEAR(state_.trimEnd(), c.wantEnd, 1e-9);
        ASSERT_EQ(scrubs_.size(), c.scrubs.size());
        for (std::size_t i = 0; i < scrubs_.size(); ++i) EXPECT_NEAR(scrubs_[i], c.scrubs[i], 1e-9);
    }
}

// The second strip shares the state but has no slot on its signal, so the time must be written by
// the strip itself and not by a listener.
TEST_F(TrimStripTest, WithNothingListeningTimesStillMove) {
    TrimStrip alone(state_);
    alone.resize(400, 52);
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(7, 26), alone.mapToGlobal(QPointF(7, 26)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&alone, &down);
    QMouseEvent move(QEvent::MouseMove, QPointF(193, 26), alone.mapToGlobal(QPointF(193, 26)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&alone, &move);
    EXPECT_DOUBLE_EQ(state_.trimStart(), 5.0);
}

// With no duration the handles lie side by side at 0 and 14, so 7 and 21 are their middles. A
// movement cannot be turned into a time then, and nothing is announced either.
TEST_F(TrimStripTest, WithoutALengthDragsChangeNothing) {
    state_.setDuration(0);
    state_.setTrimEnd(0);
    drag({7, 26}, {100});
    drag({21, 26}, {100});
    EXPECT_EQ(state_.trimStart(), 0);
    EXPECT_EQ(state_.trimEnd(), 0);
    EXPECT_TRUE(scrubs_.empty());
}

TEST_F(TrimStripTest, PaintsShadesFrameHandlesAndPlayheadOverTheRecess) {
    // These times put the handles at 93 to 107 and 293 to 307. The samples at 40 and 360 are thus
    // in the shades, and 150 is in the kept part.
    state_.setTrimStart(2.5);
    state_.setTrimEnd(7.5);
    strip_.setPlayhead(5);
    const QImage image = picture();
    const double ratio = image.devicePixelRatio();
    // Takes strip coordinates and scales them to image pixels, which differ on a screen with a
    // ratio above 1.
    const auto at = [&](double x, double y) { return image.pixelColor(QPoint(int(x * ratio), int(y * ratio))); };
    const QColor recess = over(Palette::recess().in(&strip_), strip_.palette().window().color());
    // The shade darkens what lies below it to 38 percent, the same as black at 62 percent opacity
    // over the recess.
    const QColor shaded = QColor::fromRgbF(recess.redF() * 0.38F, recess.greenF() * 0.38F, recess.blueF() * 0.38F);
    const QColor accent = Palette::accent();

    EXPECT_TRUE(near(at(150, 26), recess)) << at(150, 26).name().toStdString();
    EXPECT_TRUE(near(at(40, 26), shaded)) << at(40, 26).name().toStdString();
    EXPECT_TRUE(near(at(360, 26), shaded)) << at(360, 26).name().toStdString();
    // The handles, beside their grips.
    EXPECT_TRUE(near(at(96, 44), accent));
    EXPECT_TRUE(near(at(304, 44), accent));
    // A grip: dark over the accent.
    EXPECT_FALSE(near(at(98.2, 26), accent, 30));
    // The frame's line along the top of the kept part.
    EXPECT_TRUE(near(at(150, 0.5), accent, 30)) << at(150, 0.5).name().toStdString();
    EXPECT_TRUE(near(at(40, 0.5), shaded, 10));
    // The playhead at the middle of the track, white.
    EXPECT_TRUE(near(at(200, 26), Qt::white, 20)) << at(200, 26).name().toStdString();
    // Clearing the playhead must uncover the recess at the same point, which also shows that the
    // white came from the playhead.
    strip_.setPlayhead(std::nullopt);
    EXPECT_TRUE(near(picture().pixelColor(QPoint(int(200 * ratio), int(26 * ratio))), recess));
}

TEST_F(TrimStripTest, TheFilmFillsOneCellPerFrameOnceLoaded) {
    QTemporaryDir dir;
    TestClips::Plan shape;
    shape.size = QSize(160, 120);
    shape.frameRate = 10;
    shape.seconds = 12;
    // The index has to stand at the front: the clip is cut short below, and an index at the end
    // would be lost with the tail.
    shape.indexFirst = true;
    const QString path = TrimClipFiles::make(dir, QStringLiteral("cut.mov"), shape);
    // No picture from the first key picture at or after 8 s can be decoded, so the film ends up
    // with nine frames.
    ASSERT_TRUE(TrimClipFiles::cutAtKeyFrame(path, 8));
    bool loaded = false;
    QObject::connect(&strip_, &TrimStrip::thumbnailsLoaded, [&] { loaded = true; });
    strip_.setUrl(path);
    // Setting the file does not fill the film by itself; frames are there once thumbnailsLoaded
    // has been sent.
    EXPECT_TRUE(strip_.thumbnails().empty());
    strip_.show();
    ASSERT_TRUE(spinUntil([&] { return loaded; }));
    ASSERT_EQ(strip_.thumbnails().size(), 9U);
    const std::vector<QRectF> cells = strip_.cells();
    ASSERT_EQ(cells.size(), 9U);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The frames that were loaded share the whole width, 400 / 9 = 44.4 each, with no gap left
        // for those that failed.
        EXPECT_NEAR(cells[i].x(), 400.0 / 9 * double(i), 1e-9);
        EXPECT_NEAR(cells[i].width(), 400.0 / 9, 1e-9);
    }
    // Each frame fills its cell, cut to it: the fifth cell shows the middle
    // of frame 40, its code's red corner cell at the top left, cut at the
    // cell's left edge.
    const QImage image = picture();
    const double ratio = image.devicePixelRatio();
    // The fifth cell begins at 4 * 44.4 = 177.8, so 182 lies just inside it and 176, read below,
    // still in the fourth.
    const QColor corner = image.pixelColor(QPoint(int(182 * ratio), int(6 * ratio)));
    EXPECT_TRUE(corner.red() > 150 && corner.green() < 110 && corner.blue() < 110) << corner.name().toStdString();
    const QColor beforeCell = image.pixelColor(QPoint(int(176 * ratio), int(6 * ratio)));
    EXPECT_FALSE(beforeCell.red() > 150 && beforeCell.green() < 110) << beforeCell.name().toStdString();
}

// A file that is no video still ends its load with thumbnailsLoaded, with an empty list, so a
// waiting caller is released.
TEST_F(TrimStripTest, AFileWithoutFramesKeepsTheRecessAndTheHandlesWork) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.mov"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text\n");
    file.close();
    bool loaded = false;
    QObject::connect(&strip_, &TrimStrip::thumbnailsLoaded, [&] { loaded = true; });
    strip_.setUrl(path);
    strip_.show();
    ASSERT_TRUE(spinUntil([&] { return loaded; }));
    EXPECT_TRUE(strip_.thumbnails().empty());
    const QImage image = picture();
    const double ratio = image.devicePixelRatio();
    EXPECT_TRUE(near(image.pixelColor(QPoint(int(200 * ratio), int(26 * ratio))),
                     over(Palette::recess().in(&strip_), strip_.palette().window().color())));
    drag({7, 26}, {186});
    EXPECT_DOUBLE_EQ(state_.trimStart(), 5.0);
}

TEST_F(TrimStripTest, ANewFileDuringALoadNeverShowsTheFirstOnesFrames) {
    QTemporaryDir dir;
    TestClips::Plan landscape;
    landscape.seconds = 2;
    TestClips::Plan portrait = landscape;
    // The two clips differ in shape so that a thumbnail's size tells which file it came from:
    // 240x320 gives 120x160.
    portrait.size = QSize(240, 320);
    const QString first = TrimClipFiles::make(dir, QStringLiteral("first.mov"), landscape);
    const QString second = TrimClipFiles::make(dir, QStringLiteral("second.mov"), portrait);
    std::vector<std::size_t> arrivals;
    QObject::connect(&strip_, &TrimStrip::thumbnailsLoaded, [&] {
        arrivals.push_back(strip_.thumbnails().size());
        for (const QImage& frame : strip_.thumbnails()) EXPECT_EQ(frame.size(), QSize(120, 160));
    });
    strip_.setUrl(first);
    strip_.show();
    // The second file is set before the event loop runs again, while the first load is still open.
    strip_.setUrl(second);
    EXPECT_TRUE(strip_.thumbnails().empty());
    ASSERT_TRUE(spinUntil([&] { return !arrivals.empty(); }));
    // Lets a late result of the first load arrive, if there is one, so that it would be recorded
    // as a second entry.
    QCoreApplication::processEvents();
    // One entry of 12 means a single signal with the full film of the second clip.
    EXPECT_EQ(arrivals, std::vector<std::size_t>{12});
    EXPECT_EQ(strip_.url(), second);
}

}  // namespace
