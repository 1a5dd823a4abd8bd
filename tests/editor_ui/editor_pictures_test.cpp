// Pictures of the editor window for a person to look at, written into
// $ORLUNE_BUILD_DIR/pictures/editor: the photo editor with the crop grid and the Auto
// summary, the saving state, and the clip canvas.
#include "editor_fixture.h"

#include "editor_ui/canvas/crop_grid.h"
#include "editor_ui/canvas/editor_canvas.h"
#include "editor_ui/clip/audio_controls.h"
#include "editor_ui/photo/photo_panel.h"
#include "editor_ui/trim/trim_controls.h"
#include "editor_ui/trim/trim_strip.h"
#include "media/movies/movie_player.h"
#include "support/media/test_clips.h"
#include "support/media/test_media.h"
#include "support/widget_pictures.h"
#include "ui/controls/capsule_button.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QLayout>
#include <QTemporaryDir>

namespace {

using EditorPictures = EditorFixture;

void write(QWidget& window, const QString& name) {
    EXPECT_EQ(window.size(), QSize(860, 620));
    EXPECT_TRUE(keepWidgetPicture(window, QStringLiteral("editor"), name));
}

TEST_F(EditorPictures, PhotoWithGridAndSummaryThenSaving) {
    fake_->scenic = true;
    EditorScreen& screen = openPhoto();
    screen.imageControls()->autoButton()->click();
    screen.controller().applyCrop(AspectPreset::Kind::threeTwo);
    settle();
    ASSERT_TRUE(screen.canvas()->grid()->isVisible());
    ASSERT_TRUE(screen.imageControls()->summaryLabel()->isVisible());
    write(screen, QStringLiteral("editor-photo.png"));

    // A save that has not ended yet.
    fake_->exports.clear();
    screen.editorState().setWorking(true);
    screen.editorState().setProgress(0.4);
    write(screen, QStringLiteral("editor-saving.png"));
    screen.editorState().setWorking(false);
    screen.editorState().setMessage(QStringLiteral("Saved Orlune-1765893600.heic"));
    write(screen, QStringLiteral("editor-saved.png"));
}

TEST_F(EditorPictures, ClipCanvas) {
    QTemporaryDir folder;
    const QString movie = folder.filePath(QStringLiteral("Orlune-100.mov"));
    ASSERT_TRUE(TestMedia::writeMovie(movie, QSize(320, 180), 30));
    EditorScreen& screen = open({movie, {}, true, 1});
    ASSERT_TRUE(spinUntil([&] { return !screen.canvas()->player()->frame().isNull(); }));
    settle();
    write(screen, QStringLiteral("editor-clip.png"));
}

// The clip editor with its trim strip loaded and a grade chosen, then
// scrolled down to the voice card after a clean-up.
TEST_F(EditorPictures, ClipStripGradeAndVoice) {
    QTemporaryDir folder;
    const QString movie = folder.filePath(QStringLiteral("Orlune-100.mov"));
    TestClips::Plan shape;
    shape.size = QSize(640, 360);
    shape.seconds = 4;
    shape.paint = [](cv::Mat& bgra, int index) {
        // A slow sweep of colour, so the frames along the strip differ.
        const int hue = index * 2;
        bgra.setTo(cv::Scalar(60 + hue % 120, 90, 200 - hue % 150, 255));
    };
    ASSERT_TRUE(TestClips::make(movie, shape));
    EditorScreen& screen = open({movie, {}, true, 1});
    EditorState& editor = screen.editorState();
    TrimStrip& strip = *screen.trimControls()->strip();
    ASSERT_TRUE(spinUntil([&] { return strip.thumbnails().size() == 12; }));
    ASSERT_TRUE(spinUntil([&] { return !screen.canvas()->player()->frame().isNull(); }));
    editor.setTrimStart(0.8);
    editor.setTrimEnd(3.4);
    ImageAdjustments recipe = editor.adjustments();
    recipe.exposure = 0.4F;
    recipe.temperature = 5600;
    editor.setAdjustments(recipe);
    settle();
    write(screen, QStringLiteral("editor-clip-trim.png"));

    screen.audioControls()->cleanupButton()->click();
    ASSERT_EQ(fake_->cleanUps.size(), 1U);
    fake_->cleanUps[0].finish(movie);
    ASSERT_TRUE(spinUntil([&] { return !editor.isWorking(); }));
    // The player moves to the cleaned file: wait for its first frame.
    ASSERT_TRUE(spinUntil([&] { return screen.canvas()->player()->path() == movie; }));
    ASSERT_TRUE(spinUntil([&] { return !screen.canvas()->player()->frame().isNull(); }));
    settle();
    screen.controls()->widget()->layout()->activate();
    QCoreApplication::processEvents();
    QScrollBar* bar = screen.controls()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    write(screen, QStringLiteral("editor-clip-voice.png"));
}

}  // namespace
