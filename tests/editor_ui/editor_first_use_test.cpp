/*
 * Checks what a user meets at the edges of an editing session: opening a capture, bringing sliders
 * back to rest, and leaving with a cleaned clip unsaved. The opening and clean-up tests run a
 * controller over fake engines and settle before reading its state. The slider test needs no
 * controller, as its panels write straight into one shared state.
 */
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "editor_ui/clip/audio_controls.h"
#include "editor_ui/clip/colour_controls.h"
#include "editor_ui/column/editor_slider.h"
#include "editor_ui/editor_controller.h"
#include "editor_ui/editor_state.h"
#include "editor_ui/photo/photo_panel.h"
#include "fake_editing.h"
#include "ui/controls/capsule_button.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QSlider>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Repeats because handling an event can start more pool work, which then has to be waited for and
// delivered in turn.
void settle() {
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

// A capture that cannot be opened says so, in the words of its kind, and
// cannot be saved; one that opens can.
TEST(EditorOpening, AFailedLoadSaysWhyAndTurnsSaveOff) {
    struct Case {
        const char* name;
        bool clip;
        std::function<void(FakeEditing&)> arrange;
        // Serves twice: it is the exact sentence expected, and its presence means that saving must
        // be refused.
        std::optional<QString> message;
    };
    const EditorError truncated = EditorError::readFailed(QStringLiteral("Invalid data found when processing input"));
    const EditorError noIndex = EditorError::platform(QStringLiteral("moov atom not found"));
    const std::vector<Case> cases{
        {"a photo that opens", false, [](FakeEditing&) {}, std::nullopt},
        {"a photo that does not", false, [](FakeEditing& fake) { fake.photoOpens = false; },
         QStringLiteral("This photo could not be opened: The image could not be opened.")},
        {"a clip that opens", true, [](FakeEditing&) {}, std::nullopt},
        {"a clip without its index", true,
         [&](FakeEditing& fake) {
             // Both questions put to the clip fail with the same error, yet the sentence expected
             // gives the reason once.
             fake.duration = std::unexpected(noIndex);
             fake.facts = std::unexpected(noIndex);
         },
         QStringLiteral("This clip could not be opened: moov atom not found")},
        {"a clip the probe refuses", true, [&](FakeEditing& fake) { fake.facts = std::unexpected(truncated); },
         QStringLiteral("This clip could not be opened: Invalid data found when processing input")},
        {"a movie of sound alone", true, [](FakeEditing& fake) { fake.facts = ClipFacts{QSize(), true}; },
         QStringLiteral("This clip could not be opened: it has no picture.")},
    };
    const ScopedTimeScale instantly(0);
    const OrluneState app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the controller, so it is destroyed after it.
        const auto fake = FakeEditing::make();
        c.arrange(*fake);
        const GalleryItem item{c.clip ? QStringLiteral("/captures/a.mov") : QStringLiteral("/captures/a.jpg"), {},
                               c.clip, 1};
        EditorController controller(item, app, FakeEditing::engines(fake));
        controller.load();
        settle();
        EXPECT_EQ(controller.state().message(), c.message);
        EXPECT_EQ(controller.canSave(), !c.message.has_value());
        // Called even when canSave() says no, to show that save() itself refuses. The check below
        // adds photo and clip requests together, so one rule fits both kinds: one request if the
        // capture opened, none if it did not.
        controller.save();
        settle();
        // A save of nothing is refused before it reaches an engine.
        EXPECT_EQ(fake->formatsAsked.size() + fake->exports.size(), c.message ? 0U : 1U);
        // Ends a clip save still in progress before the controller goes; with no exports the loop
        // does nothing.
        for (const FakeEditing::Job& job : fake->exports) job.finish(QStringLiteral("/captures/b.mov"));
        settle();
    }
}

// Every slider dragged away and back to where the neutral recipe sits gives
// the neutral value exactly, so Reset goes dark and a clip keeps the plain
// path.
TEST(EditorSliders, ASliderBroughtBackToNeutralIsExactlyNeutral) {
    EditorState state;
    PhotoPanel photo(state);
    ColourControls clip(state);
    AudioControls voice(state);
    // Photo and colour sliders share one list because both write to the recipe. The voice sliders
    // write to the audio settings and get their own loop.
    std::vector<EditorSlider*> sliders = photo.sliders();
    sliders.insert(sliders.end(), clip.sliders().begin(), clip.sliders().end());
    for (EditorSlider* slider : sliders) {
        SCOPED_TRACE(slider->titleLabel()->text().toStdString());
        // The resting position is read from the slider itself, which holds because each earlier
        // slider was put back.
        const int neutral = slider->slider()->value();
        // The detour must really move the slider, since Qt signals nothing for an unchanged value.
        // One resting at 0 goes up to 10, as 0 may be its lowest position; one resting at 100
        // would go to 93.
        slider->slider()->setValue(neutral == 0 ? 10 : neutral - 7);
        slider->slider()->setValue(neutral);
        // Compared with the whole neutral recipe, so a slider that disturbs another field fails as
        // well.
        EXPECT_EQ(state.adjustments(), ImageAdjustments{});
    }
    for (EditorSlider* slider : voice.sliders()) {
        const int neutral = slider->slider()->value();
        slider->slider()->setValue(neutral == 0 ? 10 : neutral - 7);
        slider->slider()->setValue(neutral);
        EXPECT_EQ(state.audioSettings(), CleanupSettings{});
    }
    EXPECT_FALSE(clip.resetButton()->isEnabled());
}

// A cleaned clip waits outside the gallery: a newer clean-up replaces it,
// and it goes with the editor unless a save took it.
TEST(EditorCleanup, ACleanedClipLastsOnlyAsLongAsTheEditor) {
    const ScopedTimeScale instantly(0);
    const OrluneState app;
    // Outlives the editor's block below, so a file missing afterwards was removed by the editor
    // and not along with this folder.
    QTemporaryDir work;
    const auto cleaned = [&work](const char* name) {
        const QString path = work.filePath(QString::fromLatin1(name));
        QFile file(path);
        // The file stays empty: only whether it exists matters here.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    };
    const QString first = cleaned("first.mov"), second = cleaned("second.mov");
    const GalleryItem item{QStringLiteral("/captures/a.mov"), {}, true, 1};
    {
        // The fake's jobs hold the editor's state, as running jobs do.
        const auto fake = FakeEditing::make();
        EditorController controller(item, app, FakeEditing::engines(fake));
        controller.load();
        settle();
        for (const QString& path : {first, second}) {
            controller.runCleanup();
            // The newest job is the one just started; finishing the second hands over a new path
            // while the first is still held.
            fake->cleanUps.back().finish(path);
            settle();
        }
        EXPECT_EQ(controller.state().cleanedURL(), second);
        EXPECT_FALSE(QFile::exists(first)) << "replaced by the newer clean-up";
        // A cleaned clip counts as an unsaved edit although recipe and trim are untouched.
        EXPECT_TRUE(controller.hasUnsavedEdits());
        EXPECT_EQ(fake->refreshes, 0) << "the gallery hears of nothing";
    }
    // The controller and the fake are both gone by now, and with them their hold on the state;
    // settling lets any remaining work finish before the file is looked for.
    settle();
    EXPECT_FALSE(QFile::exists(second)) << "the editor went without saving it";
}

}  // namespace
