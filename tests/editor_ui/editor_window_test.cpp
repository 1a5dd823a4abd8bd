/*
 * Drives the editor window against FakeEditing and checks what reaches the EditorState, the
 * widgets and the fake's records. A test sets the fake's answers first, opens a clip or a photo
 * through the fixture, then acts through the controller, the state or a widget. Clip exports and
 * clean-ups stay pending until the test finishes their Job, so the busy state in between can be
 * looked at. Results come back through the event loop, which is why checks on an outcome wait with
 * spinUntil first. A successful save ends with the window closing, while a failed one leaves it
 * open.
 */
#include "editor_fixture.h"

#include "editor_ui/canvas/editor_canvas.h"
#include "editor_ui/column/editor_slider.h"
#include "editor_ui/photo/photo_panel.h"
#include "media/movies/movie_player.h"
#include "ui/controls/capsule_button.h"
#include "ui/controls/thinking_dots.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPromise>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>

#include <vector>

namespace {

using EditorLoad = EditorFixture;
using EditorHeader = EditorFixture;
using EditorSave = EditorFixture;
using EditorPreview = EditorFixture;
using EditorCleanup = EditorFixture;
using EditorAutoEnhance = EditorFixture;

// The length and the facts are two separate answers, and one failing is enough to block saving.
// With an unreadable length the duration and trim end are 0, yet the probe's 640 by 480 and its
// sound still reach the state. With a failed probe the length of 3 stays, while the size is empty
// and the sound is false.
TEST_F(EditorLoad, ClipsGiveTheirLengthSoundAndUprightSize) {
    struct Case {
        const char* name;
        std::expected<double, EditorError> duration;
        std::expected<ClipFacts, EditorError> facts;
        double expectedDuration;
        bool expectedAudio;
        QSizeF expectedSize;
        bool opens = true;
    };
    // Both failing rows use the same error, so the sentence on the canvas has to be the same
    // whichever of the two answers failed.
    const EditorError unreadable = EditorError::platform(QStringLiteral("Invalid data found"));
    const std::vector<Case> cases{
        {"with sound", 4.0, ClipFacts{QSize(1920, 1080), true}, 4, true, QSizeF(1920, 1080)},
        {"without sound", 4.0, ClipFacts{QSize(1920, 1080), false}, 4, false, QSizeF(1920, 1080)},
        {"unreadable length", std::unexpected(unreadable), ClipFacts{QSize(640, 480), true}, 0, true,
         QSizeF(640, 480), false},
        {"rotated upright", 2.5, ClipFacts{QSize(1080, 1920), true}, 2.5, true, QSizeF(1080, 1920)},
        {"probe fails", 3.0, std::unexpected(unreadable), 3, false, QSizeF(0, 0), false},
    };
    for (const Case& c : cases) {
        // The engines handed to a window hold the fake they were made from, so each row needs its
        // new fake in place, with its answers set, before openClip().
        fake_ = FakeEditing::make();
        fake_->duration = c.duration;
        fake_->facts = c.facts;
        EditorScreen& screen = openClip();
        const EditorState& editor = screen.editorState();
        EXPECT_EQ(editor.duration(), c.expectedDuration) << c.name;
        EXPECT_EQ(editor.trimEnd(), c.expectedDuration) << c.name;
        EXPECT_EQ(editor.trimStart(), 0) << c.name;
        // The state holds an optional here, and comparing with a filled one means that a value
        // still unset fails too: a failed probe has to end as false, not as unknown.
        EXPECT_EQ(editor.hasAudio(), std::optional<bool>(c.expectedAudio)) << c.name;
        EXPECT_EQ(editor.sourceSize(), c.expectedSize) << c.name;
        EXPECT_EQ(screen.saveButton()->isEnabled(), c.opens) << c.name;
        EXPECT_EQ(screen.saveButton()->text(), QStringLiteral("Save a Copy")) << c.name;
        const std::optional<QString> failure = QStringLiteral("This clip could not be opened: Invalid data found");
        EXPECT_EQ(editor.message(), c.opens ? std::nullopt : failure) << c.name;
        // Destroys this row's window before the next one swaps the fake and opens another.
        delete screen_.data();
    }
}

TEST_F(EditorLoad, ClipWindowHasNoPhotoPanelButPlacesForTheClipControls) {
    EditorScreen& screen = openClip();
    EXPECT_EQ(screen.titleLabel()->text(), QStringLiteral("Edit Video"));
    EXPECT_EQ(screen.imageControls(), nullptr);
    EXPECT_NE(screen.trimSlot(), nullptr);
    EXPECT_NE(screen.colourSlot(), nullptr);
    EXPECT_NE(screen.audioSlot(), nullptr);
    EXPECT_NE(screen.canvas()->playerView(), nullptr);
    EXPECT_EQ(screen.size(), QSize(860, 620));
    EXPECT_EQ(screen.controls()->width(), 260);
}

TEST_F(EditorLoad, ClosingTheWindowDropsALoadStillRunning) {
    QPromise<std::expected<double, EditorError>> length;
    // Marks the future as running. It has no result yet, so the window closes while its load is
    // still waiting.
    length.start();
    EditorEngines engines = FakeEditing::engines(fake_);
    // Only the length is replaced; the other engines stay the fake's. The future is captured once
    // and the same one is handed to any call.
    engines.clipDuration = [future = length.future()](const QString&) { return future; };
    screen_ = new EditorScreen(clipItem(), state_, engines);
    // Makes close() destroy the window. Without the attribute a closed widget is only hidden, and
    // the late result would still find it.
    screen_->setAttribute(Qt::WA_DeleteOnClose);
    screen_->show();
    screen_->close();
    ASSERT_TRUE(gone());
    // The load completes only now, with its window destroyed. There is no state left to compare,
    // so the test passes by getting through the delivery without a crash.
    length.addResult(4.0);
    length.finish();
    settle();  // the result finds no window, and nothing else to write to
    SUCCEED();
}

TEST_F(EditorLoad, UndecodablePhotoSaysWhyInsteadOfDotsAndCannotBeSaved) {
    // Has to be set before the window opens, because the fake reads it when the photo is asked
    // for.
    fake_->photoOpens = false;
    EditorScreen& screen = openPhoto();
    EXPECT_EQ(screen.titleLabel()->text(), QStringLiteral("Edit Photo"));
    EXPECT_EQ(screen.editorState().sourceSize(), QSizeF(0, 0));
    EXPECT_FALSE(screen.editorState().preview());
    EXPECT_FALSE(screen.canvas()->dots()->isVisible());
    // The reason inside the error is given a lead of its own on opening. The same kind of error
    // from a save reads "The photo could not be read: ..." instead, as the failed save further
    // down expects.
    EXPECT_EQ(screen.editorState().message(),
              QStringLiteral("This photo could not be opened: The image could not be opened."));
    EXPECT_FALSE(screen.saveButton()->isEnabled());
    // Tests whether the optional holds a value at all: a photo leaves it empty, unlike a clip
    // without sound, which holds false.
    EXPECT_FALSE(screen.editorState().hasAudio());
}

TEST_F(EditorLoad, PhotoTakesItsUprightSizeAndRendersOnce) {
    EditorScreen& screen = openPhoto();
    EXPECT_EQ(screen.editorState().sourceSize(), QSizeF(4000, 3000));
    ASSERT_TRUE(screen.editorState().preview());
    // The fake scales the longer side to 1400: 1400 / 4000 is 0.35, and 3000 * 0.35 gives 1050.
    EXPECT_EQ(screen.editorState().preview()->size(), QSize(1400, 1050));
    EXPECT_EQ(fake_->previews, 1);
    EXPECT_FALSE(screen.canvas()->dots()->isVisible());
}

// Both jobs are made to fail on purpose: a save that succeeds closes the window, and the second
// half needs it open.
TEST_F(EditorHeader, SavingAndCleaningUpDisableSaveUntilTheyEnd) {
    EditorScreen& screen = openClip();
    CapsuleButton* save = screen.saveButton();

    screen.controller().save();
    EXPECT_EQ(save->text(), QStringLiteral("Saving…"));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(screen.canvas()->workingBox()->isVisible());
    // Stops the test here if no job was recorded, since the next line indexes the list.
    ASSERT_EQ(fake_->exports.size(), 1U);
    fake_->exports[0].finish(std::unexpected(EditorError::writeFailed(QStringLiteral("Disk full."))));
    // The job's result reaches the state through the event loop, so the button must not be checked
    // until isWorking has dropped.
    ASSERT_TRUE(spinUntil([&] { return !screen.editorState().isWorking(); }));
    EXPECT_EQ(save->text(), QStringLiteral("Save a Copy"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(screen.canvas()->workingBox()->isVisible());

    // A clean-up sets the same working state as a save, so the button reads "Saving…" for it as
    // well.
    screen.controller().runCleanup();
    EXPECT_EQ(save->text(), QStringLiteral("Saving…"));
    EXPECT_FALSE(save->isEnabled());
    ASSERT_EQ(fake_->cleanUps.size(), 1U);
    fake_->cleanUps[0].finish(std::unexpected(EditorError::noAudioTrack()));
    ASSERT_TRUE(spinUntil([&] { return !screen.editorState().isWorking(); }));
    EXPECT_TRUE(save->isEnabled());
}

// A trim end equal to the clip's length is passed as no end at all: with a length of 4.0, an end
// of 4.0 becomes nullopt and 3.5 stays 3.5. A cleaned file, once set, takes the place of the
// item's own path as the source.
TEST_F(EditorSave, ClipSavePassesTheEndOnlyWhenTrimmedAndPrefersTheCleanedFile) {
    struct Case {
        const char* name;
        double trimEnd;
        std::optional<QString> cleaned;
        std::optional<double> expectedEnd;
        QString expectedSource;
    };
    const std::vector<Case> cases{
        {"whole clip", 4.0, std::nullopt, std::nullopt, clipItem().url},
        {"trimmed", 3.5, std::nullopt, 3.5, clipItem().url},
        {"cleaned", 4.0, QStringLiteral("/captures/Orlune-101.mov"), std::nullopt,
         QStringLiteral("/captures/Orlune-101.mov")},
    };
    for (const Case& c : cases) {
        fake_ = FakeEditing::make();
        EditorScreen& screen = openClip();
        EditorState& editor = screen.editorState();
        // The start is moved in all three rows, which shows that it is passed on whether or not an
        // end goes with it.
        editor.setTrimStart(0.5);
        editor.setTrimEnd(c.trimEnd);
        editor.setCleanedURL(c.cleaned);
        screen.controller().save();
        ASSERT_EQ(fake_->exports.size(), 1U) << c.name;
        EXPECT_EQ(fake_->exports[0].path, c.expectedSource) << c.name;
        EXPECT_EQ(fake_->exports[0].edit.start, 0.5) << c.name;
        EXPECT_EQ(fake_->exports[0].edit.end, c.expectedEnd) << c.name;
        fake_->exports[0].finish(QStringLiteral("/captures/Orlune-102.mov"));
        // Success closes the window by itself; waiting for that keeps it from overlapping the next
        // row's window.
        ASSERT_TRUE(spinUntil([&] { return gone(); })) << c.name;
    }
}

// The export itself writes HEIF for HEIF and JPEG for the rest (tests/editing).
TEST_F(EditorSave, PhotoAsksForTheCameraFormat) {
    // The format is set before the window opens, and a new fake for each format keeps formatsAsked
    // down to the one entry of this save.
    for (const PhotoFormat format : kAllPhotoFormats) {
        fake_ = FakeEditing::make();
        state_.setFormat(format);
        EditorScreen& screen = openPhoto();
        screen.controller().save();
        // Once the window has closed the save is over, so the list can be read below without
        // taking the fake's mutex.
        ASSERT_TRUE(spinUntil([&] { return gone(); })) << toRaw(format).toStdString();
        ASSERT_EQ(fake_->formatsAsked.size(), 1U);
        EXPECT_EQ(fake_->formatsAsked[0], format) << toRaw(format).toStdString();
    }
}

TEST_F(EditorSave, SuccessShowsTheNameRefreshesOnceAndClosesAfterASecond) {
    // Shortens the wait before closing. The lower bound checked at the end goes through the same
    // TimeScale, so the two shrink together.
    const ScopedTimeScale time(0.05);
    EditorScreen& screen = openPhoto();
    QSignalSpy finished(&screen, &QDialog::finished);
    QElapsedTimer clock;
    QString shown;
    QObject::connect(&screen.editorState(), &EditorState::messageChanged, &screen, [&](const std::optional<QString>& message) {
        // Only the first sentence starts the clock; a cleared message or a later one does not
        // restart it, so the time measured runs from the moment the name appeared.
        if (message && shown.isEmpty()) {
            shown = *message;
            clock.start();
        }
    });
    screen.controller().save();
    ASSERT_TRUE(spinUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringLiteral("Saved Orlune-1.heic"));
    // The gallery has been refreshed by the time the name shows. The count is checked again after
    // closing, to show that the close adds no second refresh.
    EXPECT_EQ(fake_->refreshes, 1);
    EXPECT_FALSE(gone());
    ASSERT_TRUE(spinUntil([&] { return gone(); }));
    EXPECT_GE(clock.elapsed(), TimeScale::milliseconds(1.0));
    EXPECT_EQ(fake_->refreshes, 1);
}

TEST_F(EditorSave, FailureShowsTheSentenceAndTheWindowStays) {
    fake_->photoSaved = std::unexpected(
        EditorError::readFailed(QStringLiteral("The image could not be opened."), EditorError::Subject::photo));
    EditorScreen& screen = openPhoto();
    screen.controller().save();
    ASSERT_TRUE(spinUntil([&] { return !screen.editorState().isWorking(); }));
    EXPECT_EQ(screen.editorState().message(),
              std::optional<QString>(QStringLiteral("The photo could not be read: The image could not be opened.")));
    EXPECT_EQ(screen.canvas()->messageLabel()->text(),
              QStringLiteral("The photo could not be read: The image could not be opened."));
    EXPECT_TRUE(screen.canvas()->messageLabel()->isVisible());
    EXPECT_EQ(fake_->refreshes, 0);
    EXPECT_FALSE(gone());
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(screen.saveButton()->isEnabled());
}

// A reason longer than the canvas is wide wraps inside its plate: every
// line stands whole in the canvas instead of losing both of its ends.
TEST_F(EditorSave, ALongFailureWrapsInsideTheCanvas) {
    EditorScreen& screen = openClip();
    screen.editorState().setTrimStart(1);
    screen.controller().save();
    ASSERT_EQ(fake_->exports.size(), 1U);
    fake_->exports[0].finish(std::unexpected(EditorError::readFailed(
        QStringLiteral("its data is damaged or missing from 0:02 on; a range that ends before then can be saved."),
        EditorError::Subject::clip)));
    // The working flag and the message are separate fields that change one after the other, so the
    // wait asks for both.
    ASSERT_TRUE(spinUntil([&] { return !screen.editorState().isWorking() && screen.editorState().message(); }));
    settle();

    EditorCanvas& canvas = *screen.canvas();
    const QLabel& label = *canvas.messageLabel();
    ASSERT_TRUE(label.isVisible());
    const QRect plate = label.geometry();
    // The label's contents margins are the plate's border around the words; what remains is the
    // room the text has.
    const QRect words = plate.marginsRemoved(label.contentsMargins());
    const QFontMetrics metrics = label.fontMetrics();
    // A precondition: if the sentence fitted on one line of the canvas, the wrapping checks below
    // would prove nothing.
    ASSERT_GT(metrics.horizontalAdvance(label.text()), canvas.width()) << "the sentence is longer than the canvas";
    EXPECT_TRUE(canvas.rect().contains(plate)) << "the plate stands in the canvas";
    // Lays the text out again at the width it was given. The height of 10'000 is far more than it
    // needs, so only the width decides where lines break and the result tells the height they
    // take. A word too long to break would show up as a width larger than the room.
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, words.width(), 10'000), Qt::TextWordWrap | Qt::AlignCenter, label.text());
    EXPECT_LE(needed.width(), words.width());
    EXPECT_LE(needed.height(), words.height()) << "every line has its room";

    // From the pixels drawn: the words stand on more than one line.
    const QImage drawn = canvas.grab().toImage();
    // The grabbed image is in device pixels and the rectangles are in logical ones: on a display
    // with a ratio of 2 the image is twice as wide as the canvas, and the coordinates have to be
    // doubled.
    const double scale = drawn.width() / double(canvas.width());
    int lines = 0;
    bool inLine = false;
    // Goes down the text area row by row. A row has ink when one of its pixels is lighter than 110
    // of 255, light words on a darker plate, and the search along the row stops at the first such
    // pixel.
    for (int y = qFloor(words.top() * scale); y <= qFloor(words.bottom() * scale); ++y) {
        bool ink = false;
        for (int x = qFloor(words.left() * scale); x <= qFloor(words.right() * scale) && !ink; ++x)
            ink = qGray(drawn.pixel(x, y)) > 110;
        // Adds one only where ink begins after a row without it: blank, ink, ink, blank, ink
        // counts as 2 lines, however tall the letters are.
        lines += ink && !inLine;
        inLine = ink;
    }
    // Only a minimum, because the exact number of lines depends on the font.
    EXPECT_GE(lines, 2);
}

TEST_F(EditorSave, CancelDuringASaveClosesAtOnceAndTheJobStillRefreshes) {
    EditorScreen& screen = openClip();
    screen.controller().save();
    screen.cancelButton()->click();
    EXPECT_TRUE(gone());
    // The fake keeps the job with its progress callback and its promise, so both can still be used
    // after the window has gone.
    ASSERT_EQ(fake_->exports.size(), 1U);
    // The job reports and ends after the window has gone.
    fake_->exports[0].progress(0.5);
    fake_->exports[0].finish(QStringLiteral("/captures/Orlune-102.mov"));
    // The copy was written although nobody watches any more, so the gallery still has to learn of
    // it.
    ASSERT_TRUE(spinUntil([&] { return fake_->refreshes == 1; }));
    // Its second's wait and the close it asks for find no window.
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(fake_->refreshes, 1);
}

TEST_F(EditorPreview, AnOlderRenderFinishingLateDoesNotReplaceTheNewer) {
    EditorScreen& screen = openPhoto();
    EditorSlider* exposure = screen.imageControls()->sliders()[0];
    // The fake stops a render with exactly this exposure at its gate. Renders therefore have to
    // run off the GUI thread and side by side, or the second one could not overtake the first.
    fake_->heldExposure = 1.0F;
    exposure->slider()->setValue(exposure->positionOf(1.0F));  // held
    exposure->slider()->setValue(exposure->positionOf(-1.0F));  // finishes first
    ASSERT_TRUE(spinUntil([&] {
        // The fake's grey is 128 + 40 * exposure, so the newer recipe gives 128 - 40 = 88 and the
        // held one would give 168.
        return screen.editorState().preview() && screen.editorState().preview()->pixelColor(0, 0).red() == 88;
    }));
    // One render for opening the photo and one for each slider move; the held one is counted
    // before it begins to wait.
    EXPECT_EQ(fake_->previews, 3);
    // Now the older render finishes, and its grey of 168 must be dropped because a newer picture
    // is already shown.
    fake_->gate.release();
    settle();
    ASSERT_TRUE(screen.editorState().preview());
    EXPECT_EQ(screen.editorState().preview()->pixelColor(0, 0).red(), 88);
    EXPECT_EQ(screen.editorState().adjustments().exposure, -1.0F);
}

TEST_F(EditorCleanup, ProgressRunsFromZeroAndTheCleanedFileIsKept) {
    EditorScreen& screen = openClip();
    EditorState& editor = screen.editorState();
    // The reset to 0 is only announced if the field holds something else, so without this the
    // leading 0 would be missing from the list expected below.
    editor.setProgress(0.6);  // left by an earlier job
    std::vector<double> seen;
    QObject::connect(&editor, &EditorState::progressChanged, &screen, [&](double value) { seen.push_back(value); });
    screen.controller().runCleanup();
    EXPECT_EQ(editor.progress(), 0);
    ASSERT_EQ(fake_->cleanUps.size(), 1U);
    EXPECT_EQ(fake_->cleanUps[0].path, clipItem().url);
    // A copy for the other thread. It shares the promise with the recorded job, so finishing the
    // copy finishes the clean-up.
    const FakeEditing::Job job = fake_->cleanUps[0];
    QtConcurrent::run([job] {
        for (const double p : {0.35, 0.7, 1.0}) job.progress(p);
        job.finish(QStringLiteral("/captures/Orlune-101.mov"));
    }).waitForFinished();
    ASSERT_TRUE(spinUntil([&] { return !editor.isWorking(); }));
    // One more round of events, for progress values still queued when the working flag dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<double>{0, 0.35, 0.7, 1.0}));
    EXPECT_EQ(editor.cleanedURL(), std::optional<QString>(QStringLiteral("/captures/Orlune-101.mov")));
    EXPECT_EQ(editor.message(), std::optional<QString>(QStringLiteral("Audio cleaned. Play it back to compare.")));
}

TEST_F(EditorCleanup, NoSoundKeepsTheEarlierFileAndASecondRunReplacesIt) {
    EditorScreen& screen = openClip();
    EditorState& editor = screen.editorState();
    QSignalSpy loads(screen.canvas(), &EditorCanvas::clipLoaded);

    screen.controller().runCleanup();
    fake_->cleanUps.back().finish(QStringLiteral("/captures/Orlune-101.mov"));
    ASSERT_TRUE(spinUntil([&] { return !editor.isWorking(); }));
    // Reading the load with takeFirst() empties the spy, so each later count covers only what
    // happened since.
    ASSERT_EQ(loads.count(), 1);
    EXPECT_EQ(loads.takeFirst().at(0).toString(), QStringLiteral("/captures/Orlune-101.mov"));

    screen.controller().runCleanup();
    fake_->cleanUps.back().finish(std::unexpected(EditorError::noAudioTrack()));
    ASSERT_TRUE(spinUntil([&] { return !editor.isWorking(); }));
    EXPECT_EQ(editor.message(), std::optional<QString>(QStringLiteral("This clip has no audio to clean up.")));
    EXPECT_EQ(editor.cleanedURL(), std::optional<QString>(QStringLiteral("/captures/Orlune-101.mov")));
    // A failed run leaves the player alone: the earlier cleaned file is still the one loaded.
    EXPECT_EQ(loads.count(), 0);

    CleanupSettings other;
    other.noiseReductionDB = 20;
    editor.setAudioSettings(other);
    screen.controller().runCleanup();
    EXPECT_EQ(fake_->cleanUps.back().path, clipItem().url);  // never from the cleaned file
    EXPECT_EQ(fake_->cleanUps.back().settings, other);
    fake_->cleanUps.back().finish(QStringLiteral("/captures/Orlune-103.mov"));
    ASSERT_TRUE(spinUntil([&] { return !editor.isWorking(); }));
    EXPECT_EQ(editor.cleanedURL(), std::optional<QString>(QStringLiteral("/captures/Orlune-103.mov")));
    ASSERT_EQ(loads.count(), 1);
    EXPECT_EQ(loads.takeFirst().at(0).toString(), QStringLiteral("/captures/Orlune-103.mov"));
}

TEST_F(EditorCleanup, ListeningToTheOriginalLoadsTheItemThenTheCleanedFile) {
    EditorScreen& screen = openClip();
    EditorState& editor = screen.editorState();
    EXPECT_EQ(screen.canvas()->player()->path(), clipItem().url);  // loaded on showing
    // Set before the spy exists, so a load caused by this line is not counted among the two below.
    editor.setCleanedURL(QStringLiteral("/captures/Orlune-101.mov"));
    QSignalSpy loads(screen.canvas(), &EditorCanvas::clipLoaded);
    editor.setShowOriginal(true);
    editor.setShowOriginal(false);
    ASSERT_EQ(loads.count(), 2);
    EXPECT_EQ(loads.at(0).at(0).toString(), clipItem().url);
    EXPECT_EQ(loads.at(1).at(0).toString(), QStringLiteral("/captures/Orlune-101.mov"));
    EXPECT_EQ(screen.canvas()->player()->path(), QStringLiteral("/captures/Orlune-101.mov"));
    // Switching between the two files must not start playback.
    EXPECT_NE(screen.canvas()->player()->state(), MoviePlayer::State::playing);
}

TEST_F(EditorAutoEnhance, AnUnreadablePhotoGivesTheMessageAndKeepsTheRecipe) {
    fake_->photoOpens = false;
    EditorScreen& screen = openPhoto();
    ImageAdjustments recipe;
    // A value that differs from the default, so a recipe that was reset would be noticed.
    recipe.vignette = 0.3F;
    screen.editorState().setAdjustments(recipe);
    screen.imageControls()->autoButton()->click();
    EXPECT_EQ(screen.editorState().message(), std::optional<QString>(QStringLiteral("This image could not be analysed.")));
    EXPECT_EQ(screen.editorState().adjustments(), recipe);
    EXPECT_FALSE(screen.editorState().analysis());
}

TEST_F(EditorAutoEnhance, TwoPressesGiveEqualValuesAndKeepTheRest) {
    EditorScreen& screen = openPhoto();
    // The crop is not one of the tones that auto enhance sets, so it has to survive both presses.
    screen.controller().applyCrop(AspectPreset::Kind::square);
    screen.imageControls()->autoButton()->click();
    const ImageAdjustments first = screen.editorState().adjustments();
    screen.imageControls()->autoButton()->click();
    // The second press starts from the first one's result. Exposure is set to 0.5, not raised by
    // it, so it does not become 1.0.
    EXPECT_EQ(screen.editorState().adjustments(), first);
    EXPECT_EQ(first.exposure, 0.5F);
    EXPECT_TRUE(first.crop);
    EXPECT_EQ(screen.editorState().analysis(), std::optional<QString>(QStringLiteral("Dark overall")));
    EXPECT_TRUE(screen.imageControls()->summaryLabel()->isVisible());
    EXPECT_EQ(screen.imageControls()->sliders()[0]->valueLabel()->text(), QStringLiteral("0.5 EV"));
    EXPECT_FALSE(screen.editorState().message());
}

}  // namespace
