#include "editing/batch_export_share.h"

#include <algorithm>

namespace BatchExportShare {

namespace {

// The decoded picture the export reads every photo into (B, G, R, A).
constexpr std::size_t kPictureBytesPerPixel = 4;

// What libheif holds beside the picture while it decodes: the HEVC picture,
// its planes and the RGB it hands over, until the picture is ours. Qt's JPEG
// and PNG readers write straight into the picture.
constexpr std::size_t kHeifDecoderBytesPerPixel = 6;

// What libheif and x265 hold while they encode a picture handed to them: its
// RGB plane, the YCbCr made from it and x265's own pictures and coding
// state. Measured with heaptrack as heif-enc's peak heap (libheif 1.15, the
// preset "ultrafast", quality 80, a 320-pixel thumbnail, from a PNG): 18.9 MB
// for 64 × 64 pixels, 52.9 MB for 1920 × 1080 and 221.4 MB for 4000 × 3000,
// that is 16.4 and 16.9 bytes a pixel above the smallest. What does not grow
// with the photo (x265's set-up, some 1.2 MB for each processor of the
// machine, its threads' share) is left out of the share, as the decoders'
// own set-up is: the budget weighs what photos cost by their size.
constexpr std::size_t kHeifEncoderBytesPerPixel = 17;

constexpr QSize kUnknownSize(4000, 3000);

}  // namespace

std::size_t bytes(const Photo& photo) {
    const QSize size = photo.size.isValid() && !photo.size.isEmpty() ? photo.size : kUnknownSize;
    const std::size_t pixels = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
    const std::size_t decoding = pixels * (kPictureBytesPerPixel + (photo.heifSource ? kHeifDecoderBytesPerPixel : 0));
    // The decoder's planes are gone by the time the encoder starts; the picture is not.
    const std::size_t encoding = photo.heifWritten ? pixels * (kPictureBytesPerPixel + kHeifEncoderBytesPerPixel) : 0;
    return std::max(decoding, encoding);
}

int withinBudget(const Photo& photo) {
    return static_cast<int>(std::max<std::size_t>(1, kBudget / std::max<std::size_t>(1, bytes(photo))));
}

}  // namespace BatchExportShare
