#pragma once

#include "core/editor_error.h"
#include "core/photo_format.h"
#include "editing/audio_cleanup_settings.h"
#include "editing/image_adjustments.h"
#include "editing/video_editor.h"

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

class Gallery;

// What the editor window asks of the editing engines, the clip probe and the
// gallery, as plain functions: the window never names an engine, and a test
// hands it stand-ins. Unless a line says otherwise, a function may block and
// the window calls it on a worker thread.

// A clip as the probe sees it (its size as shown, whether it has sound), what
// a clip save keeps (the range in seconds and the grade), and the settings of
// the speech clean-up: the engines' own types.
using ClipFacts = VideoEditor::ClipInfo;
using ClipEdit = VideoEditor::Edit;
using CleanupSettings = AudioCleanup::Settings;

// A recipe derived from the photo's own tones, and the sentence describing them.
struct AutoEnhanced {
    ImageAdjustments adjustments;
    QString summary;
};

// A photo decoded once for one opening of the editor.
struct EditorPhoto {
    QSize uprightSize;  // the full size of the picture as the user sees it
    // The preview of a recipe, at most 1400 on its longer side. Called on
    // several worker threads at once.
    std::function<std::expected<QImage, EditorError>(const ImageAdjustments&)> preview;
    // A recipe from the photo's tones, keeping what the tones do not decide.
    // Called on the main thread: it measures a small copy.
    std::function<std::expected<AutoEnhanced, EditorError>(const ImageAdjustments& keeping)> autoEnhance;
};

// A fraction of a job from 0 to 1, reported from any thread.
using EditorProgress = std::function<void(double)>;

struct EditorEngines {
    std::function<std::expected<EditorPhoto, EditorError>(const QString& path)> openPhoto;
    // Writes the edited photo as a new capture file (HEIF for HEIF, else
    // JPEG) and gives its path.
    std::function<std::expected<QString, EditorError>(const QString& path, const ImageAdjustments& recipe,
                                                      PhotoFormat format)>
        exportPhoto;
    // These three run on threads of their own and return at once.
    std::function<QFuture<std::expected<double, EditorError>>(const QString& path)> clipDuration;
    std::function<QFuture<std::expected<QString, EditorError>>(const QString& path, const ClipEdit& edit,
                                                               EditorProgress progress)>
        exportClip;
    std::function<QFuture<std::expected<QString, EditorError>>(const QString& path, const CleanupSettings& settings,
                                                               EditorProgress progress)>
        cleanUp;
    std::function<std::expected<ClipFacts, EditorError>(const QString& path)> probeClip;
    // Rescans the capture folders; called on the main thread.
    std::function<void()> refreshGallery;
};

// The engines of the running application, for editors of captures listed by
// `gallery`.
EditorEngines applicationEditorEngines(Gallery& gallery);
