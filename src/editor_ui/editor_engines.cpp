#include "editor_ui/editor_engines.h"

#include "editing/audio_cleanup.h"
#include "editing/video_editor.h"
#include "library/gallery.h"

#include <QFuture>

namespace {

EditorError notAvailable() { return EditorError::unsupported(QStringLiteral("Editing is not available yet.")); }

template <typename T>
QFuture<std::expected<T, EditorError>> failedJob() {
    return QtFuture::makeReadyFuture(std::expected<T, EditorError>(std::unexpected(notAvailable())));
}

}  // namespace

EditorEngines applicationEditorEngines(Gallery& gallery) {
    EditorEngines engines;
    engines.openPhoto = [](const QString&) -> std::expected<EditorPhoto, EditorError> {
        return std::unexpected(notAvailable());
    };
    engines.exportPhoto = [](const QString&, const ImageAdjustments&, bool) -> std::expected<QString, EditorError> {
        return std::unexpected(notAvailable());
    };
    engines.clipDuration = [](const QString& path) { return VideoEditor::duration(path); };
    engines.exportClip = [](const QString& path, const ClipEdit& edit, EditorProgress progress) {
        VideoEditor::Edit copy;
        copy.start = edit.start;
        copy.end = edit.end;
        copy.adjustments = edit.adjustments;
        return VideoEditor::exportClip(path, copy, std::move(progress));
    };
    engines.cleanUp = [](const QString& path, const CleanupSettings& settings, EditorProgress progress) {
        AudioCleanup::Settings cleanup;
        cleanup.highPassHz = settings.highPassHz;
        cleanup.noiseFloorDB = settings.noiseFloorDB;
        cleanup.noiseReductionDB = settings.noiseReductionDB;
        cleanup.presenceDB = settings.presenceDB;
        cleanup.compressorThresholdDB = settings.compressorThresholdDB;
        cleanup.compressorRatio = settings.compressorRatio;
        return AudioCleanup::process(path, cleanup, std::move(progress));
    };
    engines.probeClip = [](const QString& path) -> std::expected<ClipFacts, EditorError> {
        const std::expected<VideoEditor::ClipInfo, EditorError> info = VideoEditor::probeNow(path);
        if (!info) return std::unexpected(info.error());
        return ClipFacts{info->uprightSize, info->hasAudio};
    };
    engines.refreshGallery = [&gallery] { gallery.refresh(); };
    return engines;
}
