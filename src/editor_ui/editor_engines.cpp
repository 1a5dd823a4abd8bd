#include "editor_ui/editor_engines.h"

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
    engines.clipDuration = [](const QString&) { return failedJob<double>(); };
    engines.exportClip = [](const QString&, const ClipEdit&, EditorProgress) { return failedJob<QString>(); };
    engines.cleanUp = [](const QString&, const CleanupSettings&, EditorProgress) { return failedJob<QString>(); };
    engines.probeClip = [](const QString&) -> std::expected<ClipFacts, EditorError> {
        return std::unexpected(notAvailable());
    };
    engines.refreshGallery = [&gallery] { gallery.refresh(); };
    return engines;
}
