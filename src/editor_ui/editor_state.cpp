#include "editor_ui/editor_state.h"

EditorState::EditorState(QObject* parent) : QObject(parent) {}

void EditorState::setAdjustments(const ImageAdjustments& value) {
    if (adjustments_ == value) return;
    adjustments_ = value;
    Q_EMIT adjustmentsChanged(adjustments_);
}

void EditorState::setAudioSettings(const CleanupSettings& value) {
    if (audioSettings_ == value) return;
    audioSettings_ = value;
    Q_EMIT audioSettingsChanged(audioSettings_);
}

void EditorState::setShowOriginal(bool value) {
    if (showOriginal_ == value) return;
    showOriginal_ = value;
    Q_EMIT showOriginalChanged(showOriginal_);
}

void EditorState::setWorking(bool value) {
    if (isWorking_ == value) return;
    isWorking_ = value;
    Q_EMIT isWorkingChanged(isWorking_);
}

void EditorState::setProgress(double value) {
    if (progress_ == value) return;
    progress_ = value;
    Q_EMIT progressChanged(progress_);
}

void EditorState::setMessage(const std::optional<QString>& value) {
    if (message_ == value) return;
    message_ = value;
    Q_EMIT messageChanged(message_);
}

void EditorState::setCleanedURL(const std::optional<QString>& value) {
    if (cleanedURL_ == value) return;
    cleanedURL_ = value;
    Q_EMIT cleanedURLChanged(cleanedURL_);
}

void EditorState::setTrimStart(double value) {
    if (trimStart_ == value) return;
    trimStart_ = value;
    Q_EMIT trimStartChanged(trimStart_);
}

void EditorState::setTrimEnd(double value) {
    if (trimEnd_ == value) return;
    trimEnd_ = value;
    Q_EMIT trimEndChanged(trimEnd_);
}

void EditorState::setDuration(double value) {
    if (duration_ == value) return;
    duration_ = value;
    Q_EMIT durationChanged(duration_);
}

void EditorState::setHasAudio(std::optional<bool> value) {
    if (hasAudio_ == value) return;
    hasAudio_ = value;
    Q_EMIT hasAudioChanged(hasAudio_);
}

void EditorState::setAspect(AspectPreset value) {
    if (aspect_ == value) return;
    aspect_ = value;
    Q_EMIT aspectChanged(aspect_);
}

void EditorState::setAnalysis(const std::optional<QString>& value) {
    if (analysis_ == value) return;
    analysis_ = value;
    Q_EMIT analysisChanged(analysis_);
}

void EditorState::setSourceSize(const QSizeF& value) {
    if (sourceSize_ == value) return;
    sourceSize_ = value;
    Q_EMIT sourceSizeChanged(sourceSize_);
}

// Every render is a new picture; comparing pixels would cost more than it saves.
void EditorState::setPreview(const std::optional<QImage>& value) {
    if (!preview_ && !value) return;
    if (preview_ && value && preview_->cacheKey() == value->cacheKey()) return;
    preview_ = value;
    Q_EMIT previewChanged(preview_);
}
