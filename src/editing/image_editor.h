#pragma once

#include "core/editor_error.h"
#include "editing/image_adjustments.h"
#include "editing/photo_proxy.h"
#include "imaging/codecs/heif_encoder.h"
#include "looks/still_encoders.h"

#include <QImage>
#include <QString>

#include <expected>

// What the editor does with a photo and a recipe: render it small for the
// live preview, and write it at full size as a new capture (Save a Copy).
// The source file is only ever read. Every function blocks its caller while
// it decodes, renders and encodes, and is safe on any thread.
namespace ImageEditor {

// The writers of a saved copy: libheif with `heifOptions()`, alpha kept, and
// Qt's JPEG writer at quality 0.95 (PNG as the camera writes it, unused).
StillEncoders encoders();

// The HEIF settings of a saved copy: the x265 preset and quality measured
// against libheif's own tools, a thumbnail, and alpha kept.
HeifEncoder::Options heifOptions();

// The photo at `path` read upright, scaled down (never up) so that its longer
// side is at most `maxDimension`, with the recipe applied: RGB32 for an opaque
// photo, ARGB32 otherwise. readFailed("The image could not be opened.") when
// the file holds no picture; writeFailed("The edited image was empty.") when
// the recipe leaves nothing (a crop of zero width).
std::expected<QImage, EditorError> preview(const QString& path, const ImageAdjustments& recipe, int maxDimension);

// The same pixels from a photo decoded before, without reading the file again.
std::expected<QImage, EditorError> preview(const PhotoProxy& proxy, const ImageAdjustments& recipe);

// Saves the photo at `path` with the recipe applied at full size as a new
// capture in CaptureFileNaming::outputDirectory(): "Orlune-<seconds>.heic"
// when `format` is HEIF and the HEIF writer succeeds, otherwise (any other
// format too) "Orlune-<seconds>.jpg", laid over white where the photo is transparent. A
// taken name is numbered, never replaced. The path written, or readFailed as
// for the preview, writeFailed("The edited image was empty."), or
// writeFailed with the writer's or the file system's own sentence; a failed
// save leaves no file behind.
std::expected<QString, EditorError> exportPhoto(const QString& path, const ImageAdjustments& recipe,
                                                PhotoFormat format);
std::expected<QString, EditorError> exportPhoto(const QString& path, const ImageAdjustments& recipe,
                                                PhotoFormat format, const StillEncoders& encoders);

}  // namespace ImageEditor
