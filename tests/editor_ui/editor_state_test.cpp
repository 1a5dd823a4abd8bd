/*
 * Pins down the editor state by itself, with no window, controller or engines. One test writes the
 * same value twice to each listed field and expects a single signal; the other reads a new state
 * and checks its starting values. The two depend on each other: a value written in the first must
 * differ from the start checked in the second, or no signal would come.
 */
#include "editor_ui/editor_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Each field announces a real change once, and a write of the value it holds
// not at all.
TEST(EditorState, EachFieldAnnouncesARealChangeOnce) {
    struct Case {
        const char* name;
        std::function<QMetaObject::Connection(EditorState&, int&)> listen;
        std::function<void(EditorState&)> change;
    };
    // Turns a signal into a function that counts it. The counting lambda takes no arguments, which
    // Qt allows whatever the signal carries, so one helper fits them all.
    const auto count = [](auto signal) {
        return [signal](EditorState& state, int& counter) {
            return QObject::connect(&state, signal, &state, [&counter] { ++counter; });
        };
    };
    ImageAdjustments warmer;
    warmer.temperature = 7000;
    CleanupSettings louder;
    louder.presenceDB = 6;
    const std::vector<Case> cases{
        {"adjustments", count(&EditorState::adjustmentsChanged), [&](EditorState& s) { s.setAdjustments(warmer); }},
        {"audioSettings", count(&EditorState::audioSettingsChanged), [&](EditorState& s) { s.setAudioSettings(louder); }},
        {"preview", count(&EditorState::previewChanged),
         [](EditorState& s) {
             // Static, so both writes pass the same picture. The pixels of a new QImage are
             // uninitialised, so two built separately need not compare equal.
             static const QImage picture(4, 3, QImage::Format_RGB32);
             s.setPreview(picture);
         }},
        {"showOriginal", count(&EditorState::showOriginalChanged), [](EditorState& s) { s.setShowOriginal(true); }},
        {"isWorking", count(&EditorState::isWorkingChanged), [](EditorState& s) { s.setWorking(true); }},
        {"progress", count(&EditorState::progressChanged), [](EditorState& s) { s.setProgress(0.5); }},
        {"message", count(&EditorState::messageChanged), [](EditorState& s) { s.setMessage(QStringLiteral("Hi")); }},
        {"cleanedURL", count(&EditorState::cleanedURLChanged),
         [](EditorState& s) { s.setCleanedURL(QStringLiteral("/a.mov")); }},
        {"trimStart", count(&EditorState::trimStartChanged), [](EditorState& s) { s.setTrimStart(1); }},
        {"trimEnd", count(&EditorState::trimEndChanged), [](EditorState& s) { s.setTrimEnd(2); }},
        {"duration", count(&EditorState::durationChanged), [](EditorState& s) { s.setDuration(3); }},
        {"hasAudio", count(&EditorState::hasAudioChanged), [](EditorState& s) { s.setHasAudio(false); }},
        {"aspect", count(&EditorState::aspectChanged), [](EditorState& s) { s.setAspect(AspectPreset::Kind::square); }},
        {"analysis", count(&EditorState::analysisChanged),
         [](EditorState& s) { s.setAnalysis(QStringLiteral("Dark overall")); }},
        {"sourceSize", count(&EditorState::sourceSizeChanged),
         [](EditorState& s) { s.setSourceSize(QSizeF(4000, 3000)); }},
    };
    // A fresh state per row, listened to before the first write. A count of 0 would mean the
    // change went unannounced, 2 that the repeat was announced too.
    for (const Case& c : cases) {
        EditorState state;
        int changes = 0;
        c.listen(state, changes);
        c.change(state);
        c.change(state);
        EXPECT_EQ(changes, 1) << c.name;
    }
}

TEST(EditorState, StartsFromTheNeutralOpening) {
    const EditorState state;
    EXPECT_EQ(state.adjustments(), ImageAdjustments{});
    // Written out in numbers, so a change to the defaults of CleanupSettings is caught here.
    EXPECT_EQ(state.audioSettings(), (CleanupSettings{80, -42, 12, 3.5F, -18, 3}));
    EXPECT_FALSE(state.preview());
    EXPECT_FALSE(state.showOriginal());
    EXPECT_FALSE(state.isWorking());
    EXPECT_EQ(state.progress(), 0);
    EXPECT_FALSE(state.message());
    EXPECT_FALSE(state.cleanedURL());
    EXPECT_EQ(state.trimStart(), 0);
    EXPECT_EQ(state.trimEnd(), 0);
    EXPECT_EQ(state.duration(), 0);
    // Tests that the optional is empty, meaning not yet known. That is why writing false counts as
    // a change in the test above.
    EXPECT_FALSE(state.hasAudio());
    EXPECT_EQ(state.aspect(), AspectPreset::Kind::free);
    EXPECT_FALSE(state.analysis());
    EXPECT_EQ(state.sourceSize(), QSizeF(0, 0));
}

}  // namespace
