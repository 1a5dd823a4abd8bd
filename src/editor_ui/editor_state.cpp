/*
 * Holds the setters of the editor's shared state. Each one hands its field, the new value and the
 * matching signal to setField, so storing and announcing happen in one place and no setter does
 * work of its own. The preview alone brings its own test for equality.
 */
#include "editor_ui/editor_state.h"

#include "platform/system/observable_field.h"

EditorState::EditorState(QObject* parent) : QObject(parent) {}

void EditorState::setAdjustments(const ImageAdjustments& value) {
    setField(this, adjustments_, value, &EditorState::adjustmentsChanged);
}

void EditorState::setAudioSettings(const CleanupSettings& value) {
    setField(this, audioSettings_, value, &EditorState::audioSettingsChanged);
}

void EditorState::setShowOriginal(bool value) {
    setField(this, showOriginal_, value, &EditorState::showOriginalChanged);
}

void EditorState::setWorking(bool value) {
    setField(this, isWorking_, value, &EditorState::isWorkingChanged);
}

// The value is stored as given, without clamping: keeping it within 0 to 1 is up to whoever
// reports the progress.
void EditorState::setProgress(double value) {
    setField(this, progress_, value, &EditorState::progressChanged);
}

void EditorState::setMessage(const std::optional<QString>& value) {
    setField(this, message_, value, &EditorState::messageChanged);
}

void EditorState::setCleanedURL(const std::optional<QString>& value) {
    setField(this, cleanedURL_, value, &EditorState::cleanedURLChanged);
}

// Start and end are set one at a time and not checked against each other or the duration. A
// listener may therefore run between the two calls and see a new start beside the old end.
void EditorState::setTrimStart(double value) {
    setField(this, trimStart_, value, &EditorState::trimStartChanged);
}

void EditorState::setTrimEnd(double value) {
    setField(this, trimEnd_, value, &EditorState::trimEndChanged);
}

void EditorState::setDuration(double value) {
    setField(this, duration_, value, &EditorState::durationChanged);
}

// None and false are different values here: "not probed yet" turning into "no sound" is a change.
void EditorState::setHasAudio(std::optional<bool> value) {
    setField(this, hasAudio_, value, &EditorState::hasAudioChanged);
}

void EditorState::setAspect(AspectPreset value) {
    setField(this, aspect_, value, &EditorState::aspectChanged);
}

void EditorState::setAnalysis(const std::optional<QString>& value) {
    setField(this, analysis_, value, &EditorState::analysisChanged);
}

void EditorState::setSourceSize(const QSizeF& value) {
    setField(this, sourceSize_, value, &EditorState::sourceSizeChanged);
}

// Every render is a new picture; comparing pixels would cost more than it
// saves, so only the same picture (or none twice) is no change.
void EditorState::setPreview(const std::optional<QImage>& value) {
    // Two empty previews are equal, and an empty one never equals a picture. Two pictures are
    // equal when their cache keys match, as they do for a QImage and an unmodified copy sharing
    // its data.
    const auto samePicture = [](const std::optional<QImage>& held, const std::optional<QImage>& next) {
        return held.has_value() == next.has_value() && (!held || held->cacheKey() == next->cacheKey());
    };
    setField(this, preview_, value, &EditorState::previewChanged, samePicture);
}
