#pragma once

#include "core/editor_error.h"

#include <opencv2/core/mat.hpp>

#include <QImage>
#include <QString>

#include <expected>

// The one way photo edits and batch export read a picture file and hand it
// to a writer that has no alpha. Safe on any thread.
namespace PhotoReader {

// The whole picture, upright (a camera's orientation tag applied), in sRGB,
// as RGB32 (opaque) or non-premultiplied ARGB32: both are B, G, R, A bytes.
// A file that is no picture gives readFailed("The image could not be opened.").
std::expected<QImage, EditorError> readUpright(const QString& path);
// The same, decoded into `buffer`'s memory when it already holds a picture of
// that size and format (a fresh 12 MP buffer costs a page fault for every
// 4 KiB written into it). The picture returned may share that memory: the
// next read into `buffer` leaves it alone, as Qt's pictures are copied on write.
std::expected<QImage, EditorError> readUpright(const QString& path, QImage& buffer);

// The B, G, R, A bytes of an (A)RGB32 picture as a BGRA matrix (CV_8UC4),
// sharing its memory: valid while `image` lives, and never to be written. A
// temporary picture is refused, since the matrix would outlive its memory.
cv::Mat bgraView(const QImage& image);
cv::Mat bgraView(QImage&& image) = delete;

// JPEG carries no alpha: a transparent pixel is laid over white, not left to
// whatever colour it happens to hold (usually black). An opaque picture is
// returned as it is.
cv::Mat overWhite(const cv::Mat& bgra);

}  // namespace PhotoReader
