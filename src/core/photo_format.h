#pragma once

#include <QString>

#include <array>
#include <optional>

// The file formats a photo is written in, in the order the camera's format
// menu offers them.
enum class PhotoFormat { heif, png, jpeg };

inline constexpr std::array kAllPhotoFormats{PhotoFormat::heif, PhotoFormat::png, PhotoFormat::jpeg};

// The stored form and id: "heif", "png", "jpeg".
QString toRaw(PhotoFormat format);

// Exact, case-sensitive match of a raw value; anything else gives nothing and
// the reader chooses its own fallback.
std::optional<PhotoFormat> photoFormatFromRaw(const QString& raw);

// The extension of the file written: "heic", "png", "jpg".
QString fileExtension(PhotoFormat format);
