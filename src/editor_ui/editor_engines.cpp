/*
 * Binds the editor's table of functions to the photo, clip and sound engines. Opening a photo
 * decodes it once, and the preview and auto-enhance functions handed back both work on that
 * decoded copy, whereas exporting starts again from the file's path. Failures come back as error
 * values in the result.
 */
#include "editor_ui/editor_engines.h"

#include "editing/audio_cleanup.h"
#include "editing/auto_enhance.h"
#include "editing/image_editor.h"
#include "editing/photo_proxy.h"
#include "library/gallery.h"

#include <memory>

namespace {

EditorError unanalysable() { return EditorError::unsupported(QStringLiteral("This image could not be analysed.")); }

}  // namespace

EditorEngines applicationEditorEngines(Gallery& gallery) {
    EditorEngines engines;
    engines.openPhoto = [](const QString& path) -> std::expected<EditorPhoto, EditorError> {
        auto loaded = PhotoProxy::load(path);
        if (!loaded) return std::unexpected(loaded.error());
        // Shared by the preview jobs, which may outlive one another.
        const auto proxy = std::make_shared<const PhotoProxy>(std::move(*loaded));
        EditorPhoto photo;
        photo.uprightSize = proxy->sourceSize();
        // Both lambdas hold the proxy by shared pointer, so it lives until the last copy of either
        // function is gone, even when the EditorPhoto itself went earlier.
        photo.preview = [proxy](const ImageAdjustments& recipe) { return ImageEditor::preview(*proxy, recipe); };
        photo.autoEnhance = [proxy](const ImageAdjustments& keeping) -> std::expected<AutoEnhanced, EditorError> {
            const std::optional<AutoEnhance::Analysis> analysis = AutoEnhance::analyse(proxy->image());
            // No analysis means no recipe: the caller gets the error and its current adjustments
            // stay untouched.
            if (!analysis) return std::unexpected(unanalysable());
            return AutoEnhanced{AutoEnhance::adjustments(*analysis, keeping), AutoEnhance::summary(*analysis)};
        };
        return photo;
    };
    engines.exportPhoto = [](const QString& path, const ImageAdjustments& recipe, PhotoFormat format) {
        return ImageEditor::exportPhoto(path, recipe, format);
    };
    engines.clipDuration = [](const QString& path) { return VideoEditor::duration(path); };
    engines.exportClip = [](const QString& path, const ClipEdit& edit, EditorProgress progress) {
        return VideoEditor::exportClip(path, edit, std::move(progress));
    };
    engines.cleanUp = [](const QString& path, const CleanupSettings& settings, EditorProgress progress) {
        return AudioCleanup::process(path, settings, std::move(progress));
    };
    engines.probeClip = [](const QString& path) { return VideoEditor::probeNow(path); };
    // The gallery is held by reference, so it must outlive every copy of these engines, including
    // those kept by jobs still running after the editor closed.
    engines.refreshGallery = [&gallery] { gallery.refresh(); };
    return engines;
}
