// One clip, one length: the player under the picture ends its clock where the
// trim's end label stands, both to the nearest second, however long the clip.
#include "editor_fixture.h"

#include "editor_ui/canvas/editor_canvas.h"
#include "editor_ui/trim/trim_controls.h"
#include "media/movies/movie_player.h"
#include "trim_clip_files.h"
#include "ui/controls/video_player_widget.h"

#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>

#include <cmath>

namespace {

using ClipLength = EditorFixture;

// What the player's clock gives as the whole length: the part after " / ".
QString playerLength(const VideoPlayerWidget& player) {
    return player.timeLabel()->text().section(QStringLiteral(" / "), 1);
}

TEST_F(ClipLength, ThePlayersLengthAndTheTrimsEndReadAlike) {
    const struct {
        double seconds;
        const char* reads;
    } clips[] = {{0.4, "0:00"}, {11.65, "0:12"}, {59.5, "1:00"}, {61.4, "1:01"}};
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip.seconds);
        QTemporaryDir folder;
        TestClips::Plan shape;
        shape.size = QSize(160, 120);
        shape.frameRate = 20;  // every length here a whole number of frames
        shape.seconds = clip.seconds;
        const QString movie = TrimClipFiles::make(folder, QStringLiteral("Orlune-100.mov"), shape);
        ASSERT_FALSE(movie.isEmpty());
        fake_->duration = clip.seconds;
        EditorScreen& screen = open({movie, {}, true, 1});
        MoviePlayer& player = *screen.canvas()->player();
        VideoPlayerWidget& view = *screen.canvas()->playerView();
        TrimControls& trim = *screen.trimControls();
        ASSERT_TRUE(spinUntil([&] { return !player.frame().isNull() && screen.editorState().duration() > 0; }));
        ASSERT_TRUE(spinUntil([&] { return trim.endLabel()->text() == QLatin1String(clip.reads); }))
            << trim.endLabel()->text().toStdString();
        EXPECT_EQ(playerLength(view), trim.endLabel()->text());
        EXPECT_EQ(view.timeLabel()->text().section(QStringLiteral(" / "), 0, 0), QStringLiteral("0:00"));
        EXPECT_EQ(view.scrubber()->maximum(), std::lround(clip.seconds * 1000)) << "the scrubber ends there too";

        // A handle moved (the end pulled in, the picture sought there) leaves
        // the whole length as it was.
        const double middle = clip.seconds / 2;
        screen.editorState().setTrimEnd(middle);
        screen.scrub(middle);
        const QString at = TrimControls::timecode(double(std::llround(middle * 1000)) / 1000);
        EXPECT_TRUE(spinUntil([&] { return view.timeLabel()->text().startsWith(at + QStringLiteral(" / ")); }))
            << view.timeLabel()->text().toStdString();
        EXPECT_EQ(playerLength(view), QLatin1String(clip.reads));
        settle();
        delete screen_.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
