/*
 * Checks the editor screen for a video clip: the trim, colour and voice cards in the side column,
 * the message over the canvas, and the player. The fixture opens a screen on a fake editing
 * backend; tests then either set EditorState and read the widgets, or work the widgets and read
 * the state. The tests on dragging and playing use a real generated movie instead, because they
 * tell frames apart by the code drawn in them, and they have to spin the event loop until the
 * player has caught up.
 */
#include "editor_fixture.h"

#include "editor_ui/canvas/editor_canvas.h"
#include "editor_ui/clip/audio_controls.h"
#include "editor_ui/clip/colour_controls.h"
#include "editor_ui/clip/graded_frame.h"
#include "editor_ui/column/crop_row.h"
#include "editor_ui/column/editor_card.h"
#include "editor_ui/column/editor_slider.h"
#include "editor_ui/trim/trim_controls.h"
#include "editor_ui/trim/trim_strip.h"
#include "media/movies/movie_player.h"
#include "support/picture_checks.h"
#include "trim_clip_files.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/filter_strip.h"
#include "ui/controls/video_player_widget.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using VideoPanel = EditorFixture;

// The value is rounded to whole seconds before it is split, so 59.5 becomes 60 and reads 1:00, not
// 0:60. Minutes simply go on counting: 3725 s is 62 · 60 + 5. Values that are not finite, or are
// below zero, read 0:00 with no minus sign.
TEST(Timecode, RoundsHalvesAwayFromZeroAndHasNoHours) {
    struct Case {
        double seconds;
        const char* text;
    };
    const std::vector<Case> cases{
        {0, "0:00"},
        {0.49, "0:00"},
        {0.5, "0:01"},
        {59.5, "1:00"},
        {61.4, "1:01"},
        {3725, "62:05"},
        {36000, "600:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {-3, "0:00"},
        // A start below 0 from a clip shorter than the minimum span.
        {-0.05, "0:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimControls::timecode(c.seconds), QLatin1String(c.text)) << c.seconds;
    }
}

TEST_F(VideoPanel, TheClipsColumnHoldsTrimColourAndVoiceInThatOrder) {
    EditorScreen& screen = openClip();
    ASSERT_NE(screen.trimControls(), nullptr);
    ASSERT_NE(screen.colourControls(), nullptr);
    ASSERT_NE(screen.audioControls(), nullptr);
    // indexOf gives -1 for a widget the layout does not hold, so 0 proves both that the card is in
    // its own slot and that it comes first there.
    EXPECT_EQ(screen.trimSlot()->indexOf(screen.trimControls()), 0);
    EXPECT_EQ(screen.colourSlot()->indexOf(screen.colourControls()), 0);
    EXPECT_EQ(screen.audioSlot()->indexOf(screen.audioControls()), 0);
    EXPECT_LT(screen.trimControls()->y(), screen.colourControls()->y());
    EXPECT_LT(screen.colourControls()->y(), screen.audioControls()->y());
    EXPECT_EQ(screen.trimControls()->card()->titleLabel()->text().toUpper(), QStringLiteral("TRIM"));
    EXPECT_EQ(screen.trimControls()->strip()->url(), clipItem().url);

    // Other tests here pick sliders by index, so the order of these titles is part of what has to
    // hold: temperature is 3, and presence is 1 in the voice list.
    std::vector<QString> colour;
    for (EditorSlider* slider : screen.colourControls()->sliders()) colour.push_back(slider->titleLabel()->text());
    EXPECT_EQ(colour, (std::vector<QString>{"Exposure", "Contrast", "Saturation", "Temperature"}));
    std::vector<QString> voice;
    std::vector<QString> values;
    for (EditorSlider* slider : screen.audioControls()->sliders()) {
        voice.push_back(slider->titleLabel()->text());
        values.push_back(slider->valueLabel()->text());
    }
    EXPECT_EQ(voice, (std::vector<QString>{"Noise reduction", "Presence", "Levelling", "Low cut"}));
    EXPECT_EQ(values, (std::vector<QString>{"12 dB", "3.5 dB", "3.0:1", "80 Hz"}));
}

TEST_F(VideoPanel, TheTrimLabelsReadTheRange) {
    struct Case {
        double duration, start, end;
        const char* left;
        const char* kept;
        const char* right;
    };
    // The kept length comes from the exact times, not from the rounded labels: 15.6 - 3.4 = 12.2
    // reads 0:12, although the labels beside it, 0:16 and 0:03, are 13 apart. An end before the
    // start, as in the last row, gives a length of -1, which reads 0:00.
    const std::vector<Case> cases{
        {20, 3.4, 15.6, "0:03", "0:12 kept", "0:16"},
        {3725, 0, 3725, "0:00", "62:05 kept", "62:05"},
        {4, 3, 2, "0:03", "0:00 kept", "0:02"},
    };
    EditorScreen& screen = openClip();
    EditorState& editor = screen.editorState();
    TrimControls& trim = *screen.trimControls();
    for (const Case& c : cases) {
        editor.setDuration(c.duration);
        editor.setTrimStart(c.start);
        editor.setTrimEnd(c.end);
        EXPECT_EQ(trim.startLabel()->text(), QLatin1String(c.left));
        EXPECT_EQ(trim.keptLabel()->text(), QLatin1String(c.kept));
        EXPECT_EQ(trim.endLabel()->text(), QLatin1String(c.right));
    }
}

TEST_F(VideoPanel, WhatShowsFollowsTheEditorState) {
    enum class Recipe { neutral, cropOnly, filterOnly };
    // The first six fields are put into the state, the rest is what the column must then show. The
    // length decides between the reading label and the strip, any change to the recipe brings the
    // grading note, work in progress disables the button, and a cleaned file brings the toggle.
    struct Case {
        double duration;
        Recipe recipe;
        // Empty means that it is not yet known whether the clip has sound. The no-sound note
        // appears for a definite false only.
        std::optional<bool> hasAudio;
        bool working;
        std::optional<QString> cleaned;
        bool showOriginal;
        // What shows.
        bool reading, note, noSound, buttonEnabled;
        const char* button;
        const char* toggle;  // none: no toggle
    };
    const QString cleanedFile = QStringLiteral("/captures/Orlune-101.mov");
    // The button's text depends on the cleaned file and not on whether work is running. The third
    // row also shows that a clip without sound leaves the button enabled. The toggle names what a
    // click would switch to, so it offers the cleaned sound while the original is playing.
    const std::vector<Case> cases{
        {0, Recipe::neutral, std::nullopt, false, std::nullopt, false, true, false, false, true, "Clean Up Audio",
         nullptr},
        {4, Recipe::neutral, true, false, std::nullopt, false, false, false, false, true, "Clean Up Audio", nullptr},
        {4, Recipe::cropOnly, false, false, std::nullopt, false, false, true, true, true, "Clean Up Audio", nullptr},
        {4, Recipe::filterOnly, true, true, std::nullopt, false, false, true, false, false, "Clean Up Audio", nullptr},
        {0, Recipe::filterOnly, false, true, cleanedFile, false, true, true, true, false, "Apply Again",
         "Hear Original"},
        {4, Recipe::neutral, true, false, cleanedFile, false, false, false, false, true, "Apply Again",
         "Hear Original"},
        {4, Recipe::neutral, true, false, cleanedFile, true, false, false, false, true, "Apply Again", "Hear Cleaned"},
    };
    EditorScreen& screen = openClip();
    EditorState& editor = screen.editorState();
    // isVisibleTo this widget asks whether a child would show if the column did, so the answers do
    // not depend on whether the window itself is on screen.
    QWidget* column = screen.controls()->widget();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // All rows share one screen, so each pass sets every field again, including those at their
        // defaults. Otherwise a filter or a cleaned file from the row before would still count.
        editor.setDuration(c.duration);
        ImageAdjustments recipe;
        if (c.recipe == Recipe::cropOnly) recipe.crop = ImageAdjustments::UnitRect{0, 0, 0.5, 1};
        if (c.recipe == Recipe::filterOnly) recipe.filterID = QStringLiteral("mono");
        editor.setAdjustments(recipe);
        editor.setHasAudio(c.hasAudio);
        editor.setWorking(c.working);
        editor.setCleanedURL(c.cleaned);
        editor.setShowOriginal(c.showOriginal);

        const TrimControls& trim = *screen.trimControls();
        EXPECT_EQ(trim.readingLabel()->isVisibleTo(column), c.reading);
        EXPECT_EQ(trim.strip()->isVisibleTo(column), !c.reading);
        EXPECT_EQ(trim.rangeRow()->isVisibleTo(column), !c.reading);
        EXPECT_EQ(screen.colourControls()->gradingNote()->isVisibleTo(column), c.note);
        const AudioControls& audio = *screen.audioControls();
        EXPECT_EQ(audio.noSoundNote()->isVisibleTo(column), c.noSound);
        EXPECT_EQ(audio.cleanupButton()->isEnabled(), c.buttonEnabled);
        EXPECT_EQ(audio.cleanupButton()->text(), QLatin1String(c.button));
        EXPECT_EQ(audio.listenToggle()->isVisibleTo(column), c.toggle != nullptr);
        EXPECT_EQ(audio.listenNote()->isVisibleTo(column), c.toggle != nullptr);
        // Rows without a toggle have no text to compare with.
        if (c.toggle) {
            EXPECT_EQ(audio.listenToggle()->text(), QLatin1String(c.toggle));
        }
    }
}

// A clip that cannot be opened never gets a length: the trim card says so
// instead of reading for ever, whichever step found the fault.
TEST_F(VideoPanel, TheTrimCardOfAClipThatCannotBeOpenedSaysSo) {
    struct Case {
        const char* name;
        bool lengthRead;
    };
    const EditorError noIndex = EditorError::platform(QStringLiteral("moov atom not found"));
    for (const Case& c : {Case{"no length, no picture", false}, Case{"a length, no picture", true}}) {
        SCOPED_TRACE(c.name);
        // The fake must be replaced and given its errors before openClip, since the screen starts
        // reading the clip from it when it opens.
        fake_ = FakeEditing::make();
        if (!c.lengthRead) fake_->duration = std::unexpected(noIndex);
        // The facts fail in both cases. In the second one the length itself can be read, and the
        // card must still show the fault and not a strip.
        fake_->facts = std::unexpected(noIndex);
        EditorScreen& screen = openClip();
        QWidget* column = screen.controls()->widget();
        const TrimControls& trim = *screen.trimControls();
        EXPECT_TRUE(trim.readingLabel()->isVisibleTo(column));
        EXPECT_EQ(trim.readingLabel()->text(), QStringLiteral("This clip's length could not be read."));
        EXPECT_FALSE(trim.strip()->isVisibleTo(column));
        EXPECT_FALSE(trim.rangeRow()->isVisibleTo(column));
        EXPECT_FALSE(screen.saveButton()->isEnabled());
        // The next case needs a screen built on its own fake. The references taken above point
        // into the deleted screen, so nothing may use them after this.
        delete screen_.data();
    }
}

// The clean-up's message stands above the player's controls, so the seek
// bar stays in sight and in reach.
TEST_F(VideoPanel, TheMessageStandsAboveTheSeekBar) {
    EditorScreen& screen = openClip();
    screen.editorState().setMessage(QStringLiteral("The clip's sound was cleaned up. Play it to hear the difference."));
    EditorCanvas& canvas = *screen.canvas();
    const QLabel& message = *canvas.messageLabel();
    ASSERT_TRUE(message.isVisible());
    const QWidget& bar = *canvas.playerView()->controlBar();
    // The bar sits inside the player view and its own position counts from its parent. It is
    // mapped to the canvas so that both rectangles use the same origin.
    const QRect barRect(bar.mapTo(&canvas, QPoint(0, 0)), bar.size());
    EXPECT_FALSE(message.geometry().intersects(barRect)) << "the message covers the controls";
    // QRect::bottom is the last row inside the rectangle, so a message that ends directly at the
    // bar's upper edge still passes.
    EXPECT_LT(message.geometry().bottom(), barRect.top());
    EXPECT_TRUE(canvas.rect().contains(message.geometry()));
    EXPECT_TRUE(keepPicture(canvas.grab().toImage(), QStringLiteral("editor_ui"), QStringLiteral("clip-message.png")));
}

TEST_F(VideoPanel, SlidersAndChipsWriteTheRecipeAndTheCleanUpSettings) {
    EditorScreen& screen = openClip();
    EditorState& editor = screen.editorState();
    const ImageAdjustments before = editor.adjustments();
    EditorSlider* temperature = screen.colourControls()->sliders()[3];
    // A QSlider holds whole steps, so 7000 goes in as the nearest position and may come back
    // slightly off. That is why the checks on the state allow a small difference.
    temperature->slider()->setValue(temperature->positionOf(7000));
    EXPECT_NEAR(editor.adjustments().temperature, 7000, 1);
    // The expected recipe takes the temperature as the state now holds it, rounding included. The
    // comparison then fails only if some other field has changed.
    ImageAdjustments expected = before;
    expected.temperature = editor.adjustments().temperature;
    EXPECT_EQ(editor.adjustments(), expected);  // nothing else moved
    EXPECT_TRUE(screen.colourControls()->gradingNote()->isVisibleTo(screen.controls()->widget()));

    EditorSlider* presence = screen.audioControls()->sliders()[1];
    presence->slider()->setValue(presence->positionOf(6));
    EXPECT_NEAR(editor.audioSettings().presenceDB, 6, 0.01);
    // Presence must not touch its neighbours: these two settings keep the values they had before
    // the slider moved.
    EXPECT_EQ(editor.audioSettings().noiseFloorDB, -42);
    EXPECT_EQ(editor.audioSettings().compressorThresholdDB, -18);

    // Back to neutral: the note goes, and the sliders follow the state.
    editor.setAdjustments(ImageAdjustments{});
    EXPECT_FALSE(screen.colourControls()->gradingNote()->isVisibleTo(screen.controls()->widget()));
    // This change came from the state and not from the slider, so the label shows that updates run
    // in that direction too.
    EXPECT_EQ(temperature->valueLabel()->text(), EditorSlider::valueText("%.0f K", ImageAdjustments{}.temperature));
}

TEST_F(VideoPanel, TheCropRowOfAPortraitClipCropsItsUprightPicture) {
    // The facts have to be in place before the clip is opened, because the source size is taken
    // from them.
    fake_->facts = ClipFacts{QSize(1080, 1920), true};
    EditorScreen& screen = openClip();
    ASSERT_EQ(screen.editorState().sourceSize(), QSizeF(1080, 1920));
    screen.colourControls()->cropRow()->chip(AspectPreset::Kind::square)->click();
    const auto crop = screen.editorState().adjustments().crop;
    ASSERT_TRUE(crop);
    // The crop is stored in fractions of the picture. A square in 1080 by 1920 takes the full
    // width, 1.0, and a height of 1080 / 1920 = 0.5625. Multiplied back into pixels, both sides
    // must be 1080 to within half a pixel.
    EXPECT_NEAR(crop->width * 1080, 1080, 0.5);
    EXPECT_NEAR(crop->height * 1920, 1080, 0.5);
}

TEST_F(VideoPanel, TheButtonCleansUpAndTheToggleSwitchesWhatIsHeard) {
    EditorScreen& screen = openClip();
    EditorState& editor = screen.editorState();
    AudioControls& audio = *screen.audioControls();
    audio.cleanupButton()->click();
    ASSERT_EQ(fake_->cleanUps.size(), 1U);
    EXPECT_EQ(fake_->cleanUps[0].path, clipItem().url);
    EXPECT_FALSE(audio.cleanupButton()->isEnabled());
    // The fake keeps the clean-up open until finish is called, which is what lets the lines above
    // see the button disabled in the middle of the work. The result is then waited for through the
    // event loop.
    fake_->cleanUps[0].finish(QStringLiteral("/captures/Orlune-101.mov"));
    ASSERT_TRUE(spinUntil([&] { return !editor.isWorking(); }));
    EXPECT_EQ(audio.cleanupButton()->text(), QStringLiteral("Apply Again"));
    EXPECT_EQ(audio.listenToggle()->text(), QStringLiteral("Hear Original"));
    EXPECT_EQ(screen.canvas()->chosenClip(), QStringLiteral("/captures/Orlune-101.mov"));

    audio.listenToggle()->click();
    EXPECT_TRUE(editor.showOriginal());
    EXPECT_EQ(audio.listenToggle()->text(), QStringLiteral("Hear Cleaned"));
    // The cleaned file is still there while the original plays. Only the player's path changes, so
    // a second click can go back without another clean-up.
    EXPECT_EQ(screen.canvas()->player()->path(), clipItem().url);
    audio.listenToggle()->click();
    EXPECT_FALSE(editor.showOriginal());
    EXPECT_EQ(audio.listenToggle()->text(), QStringLiteral("Hear Original"));
    EXPECT_EQ(screen.canvas()->player()->path(), QStringLiteral("/captures/Orlune-101.mov"));
}

// A drag on the strip pauses the player and shows the exact frame at the
// moved handle.
TEST_F(VideoPanel, DraggingAHandleShowsTheFrameAtTheNewTime) {
    QTemporaryDir folder;
    TestClips::Plan shape;
    shape.seconds = 4;
    const QString movie = TrimClipFiles::make(folder, QStringLiteral("Orlune-100.mov"), shape);
    ASSERT_FALSE(movie.isEmpty());
    EditorScreen& screen = open({movie, {}, true, 1});
    MoviePlayer& player = *screen.canvas()->player();
    ASSERT_TRUE(spinUntil([&] { return !player.frame().isNull(); }));
    TrimStrip& strip = *screen.trimControls()->strip();
    // The strip stays hidden until the clip's length is known, and without a width its geometry
    // could not turn a distance into a time.
    ASSERT_TRUE(spinUntil([&] { return strip.isVisible() && strip.width() > 0; }));
    const auto frameCode = [&] {
        QImage frame = player.frame().convertToFormat(QImage::Format_ARGB32);
        return TrimClipFiles::code(frame);
    };
    // Sends a full press, move and release straight to the strip. A move carries no button of its
    // own, only the set still held, and at the release that set is empty. sendEvent returns after
    // the strip has handled the event, so the trim can be read right after a drag.
    const auto drag = [&](QPointF from, double dx) {
        for (auto [type, at, button, buttons] :
             {std::tuple{QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
              std::tuple{QEvent::MouseMove, from + QPointF(dx, 0), Qt::NoButton, Qt::MouseButtons(Qt::LeftButton)},
              std::tuple{QEvent::MouseButtonRelease, from + QPointF(dx, 0), Qt::LeftButton,
                         Qt::MouseButtons(Qt::NoButton)}}) {
            QMouseEvent event(type, at, strip.mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(&strip, &event);
        }
    };
    const TrimGeometry g = strip.geometryNow();
    // The usable width stands for the whole 4 s, so a quarter of it moves the start from 0 to 1.0
    // s.
    drag(g.startHandle().center(), g.usable / 4);
    EXPECT_NEAR(screen.editorState().trimStart(), 1.0, 1e-9);
    EXPECT_EQ(screen.trimControls()->startLabel()->text(), QStringLiteral("0:01"));
    EXPECT_NE(player.state(), MoviePlayer::State::playing);
    // The trim changes at once, but the picture follows when the player has decoded it, so this
    // has to wait. At 30 frames a second, 1.0 s is frame 30. A failure prints -1 if no code could
    // be read.
    EXPECT_TRUE(spinUntil([&] { return frameCode() == 30; })) << frameCode().value_or(-1);

    // The handles have moved, so the geometry is taken again before each drag. An eighth of the
    // width is 0.5 s, which brings the end from 4.0 to 3.5 s, or frame 105.
    const TrimGeometry after = strip.geometryNow();
    drag(after.endHandle().center(), -after.usable / 8);
    EXPECT_NEAR(screen.editorState().trimEnd(), 3.5, 1e-9);
    EXPECT_TRUE(spinUntil([&] { return frameCode() == 105; })) << frameCode().value_or(-1);

    // Back to the clip's end: its last frame.
    const TrimGeometry atEnd = strip.geometryNow();
    // A full width to the right would put the end at 7.5 s, so it has to stop at the clip's length
    // of 4.0 s. The 120 frames are numbered from 0, and the one to show there is 119, since no
    // frame starts at 4.0 s.
    drag(atEnd.endHandle().center(), atEnd.usable);
    EXPECT_NEAR(screen.editorState().trimEnd(), 4.0, 1e-9);
    EXPECT_TRUE(spinUntil([&] { return frameCode() == 119; })) << frameCode().value_or(-1);
}

// Playing keeps to the trim: it starts at the kept start and pauses at the
// kept end, and a play from there starts again at the kept start.
TEST_F(VideoPanel, PlayingStaysInsideTheTrim) {
    QTemporaryDir folder;
    TestClips::Plan shape;
    shape.seconds = 4;
    const QString movie = TrimClipFiles::make(folder, QStringLiteral("Orlune-100.mov"), shape);
    ASSERT_FALSE(movie.isEmpty());
    EditorScreen& screen = open({movie, {}, true, 1});
    MoviePlayer& player = *screen.canvas()->player();
    ASSERT_TRUE(spinUntil([&] { return !player.frame().isNull(); }));
    EditorState& editor = screen.editorState();
    // Setting the length here allows the range to be set without waiting for the clip to be read.
    editor.setDuration(4);
    editor.setTrimStart(1);
    editor.setTrimEnd(2);
    std::vector<int> shown;
    QObject::connect(&player, &MoviePlayer::frameChanged, &player, [&] {
        // Seeks and pauses can change the frame too. Only pictures that arrive during play say
        // anything about where playing starts and ends.
        if (player.state() != MoviePlayer::State::playing) return;
        if (const auto code = TrimClipFiles::code(player.frame())) shown.push_back(*code);
    });
    // The first round starts from outside the kept part, the second from the kept end where the
    // first one paused. Both must run through the same second of the clip.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        shown.clear();
        // The picture on screen when play is pressed may be drawn once more.
        const std::optional<int> onScreen = TrimClipFiles::code(player.frame());
        player.play();
        ASSERT_TRUE(spinUntil([&] { return player.state() == MoviePlayer::State::playing; }));
        // The kept second plays in real time, so this wait is given a limit of its own.
        ASSERT_TRUE(spinUntil([&] { return player.state() != MoviePlayer::State::playing; }, std::chrono::seconds(10)));
        // Removes the code of the picture that was already showing, which in the first round may
        // lie before the kept start and would fail the lower bound.
        std::erase(shown, onScreen.value_or(-1));
        ASSERT_FALSE(shown.empty());
        // The trim from 1 to 2 s covers frames 30 to 60, and the bounds leave one frame of room on
        // either side.
        EXPECT_GE(*std::min_element(shown.begin(), shown.end()), 29) << "nothing before the kept start";
        EXPECT_LE(*std::max_element(shown.begin(), shown.end()), 61) << "nothing past the kept end";
        // The position is in milliseconds; 0.05 s is about one and a half frames.
        EXPECT_NEAR(double(player.position()) / 1000, 2.0, 0.05);
    }
}

// The preview shows the grade and the filter the copy will have.
TEST(GradedFrame, TheClipIsSeenAsTheCopyWillBe) {
    QImage frame(64, 48, QImage::Format_RGB32);
    // A strong red, with 160 between its red and green parts, so that any colour left after the
    // saturation is taken out would be easy to see.
    frame.fill(qRgb(200, 40, 40));
    EXPECT_EQ(gradedFrame(frame, {}), frame) << "neutral draws the frame as it is";
    ImageAdjustments grey;
    grey.saturation = 0;
    const QImage greyed = gradedFrame(frame, grey);
    ASSERT_EQ(greyed.size(), frame.size());
    const QColor middle = greyed.pixelColor(32, 24);
    // Grey means three equal parts. The check asks for no particular brightness and leaves 2 steps
    // for rounding.
    EXPECT_NEAR(middle.red(), middle.green(), 2);
    EXPECT_NEAR(middle.green(), middle.blue(), 2);
    ImageAdjustments turned;
    turned.rotationQuarters = 1;
    // One quarter turn swaps the sides, 64 by 48 to 48 by 64, so the size alone shows that it was
    // applied.
    EXPECT_EQ(gradedFrame(frame, turned).size(), QSize(48, 64)) << "a turn is seen too";
}

}  // namespace
