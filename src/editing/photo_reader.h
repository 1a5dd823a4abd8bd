#pragma once

#include "core/editor_error.h"

#include <opencv2/core/mat.hpp>

#include <QImage>
#include <QString>

#include <expected>

// The one way photo edits and batch export read a picture file and hand it
// to a writer that has no alpha. Safe on any thread.
namespace PhotoReader {

// Where a picture is decoded. A run of photos on one thread (batch export)
// decodes each into the memory of the one before: a fresh 12 MP buffer costs
// a page fault for every 4 KiB it is written. That memory then stays with the
// thread, so work on shared threads (the editor's) decodes into fresh memory.
enum class Buffer { fresh, reusedOnThisThread };

// The whole picture, upright (a camera's orientation tag applied), in sRGB,
// as RGB32 (opaque) or non-premultiplied ARGB32: both are B, G, R, A bytes.
// A file that is no picture gives readFailed("The image could not be opened.").
std::expected<QImage, EditorError> readUpright(const QString& path, Buffer buffer = Buffer::fresh);

// The B, G, R, A bytes of an (A)RGB32 picture as a BGRA matrix (CV_8UC4),
// sharing its memory: valid while `image` lives, and never to be written.
cv::Mat bgraView(const QImage& image);

// JPEG carries no alpha: a transparent pixel is laid over white, not left to
// whatever colour it happens to hold (usually black). An opaque picture is
// returned as it is.
cv::Mat overWhite(const cv::Mat& bgra);

}  // namespace PhotoReader
