#include "imaging/codecs/heif_encoder.h"

#include "imaging/codecs/heif_handles.h"

#include <opencv2/imgproc.hpp>

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <tuple>

namespace {

using Heif::ContextPtr;
using Heif::describe;
using Heif::EncoderPtr;
using Heif::HandlePtr;
using Heif::ImagePtr;
using Heif::NclxPtr;
using Heif::OptionsPtr;

// sRGB primaries and transfer, BT.601 matrix, full range: what viewers
// assume for a camera JPEG, so the HEIF looks the same. Null when libheif
// could not make one.
NclxPtr srgbProfile() {
    NclxPtr nclx(heif_nclx_color_profile_alloc());
    if (!nclx) return nclx;
    heif_nclx_color_profile_set_color_primaries(nclx.get(), heif_color_primaries_ITU_R_BT_709_5);
    heif_nclx_color_profile_set_transfer_characteristics(nclx.get(), heif_transfer_characteristic_IEC_61966_2_1);
    heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), heif_matrix_coefficients_ITU_R_BT_601_6);
    nclx->full_range_flag = 1;
    return nclx;
}

// Fixed-point BT.601 full-range weights (× 65536), the matrix the label names.
constexpr int kShift = 16;
constexpr int kYr = 19595, kYg = 38470, kYb = 7471;
constexpr int kCbR = -11058, kCbG = -21710, kCbB = 32768;
constexpr int kCrR = 32768, kCrG = -27439, kCrB = -5329;

uint8_t toByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// One pair of luma rows and the chroma row under them. Chroma is the mean of
// each 2 × 2 block (fewer at an odd edge).
void convertRowPair(const cv::Mat& bgra, int chromaRow, uint8_t* yPlane, int yStride, uint8_t* cbRow, uint8_t* crRow) {
    const int top = chromaRow * 2;
    const int rows = std::min(2, bgra.rows - top);
    for (int dy = 0; dy < rows; ++dy) {
        const uint8_t* in = bgra.ptr<uint8_t>(top + dy);
        uint8_t* out = yPlane + static_cast<ptrdiff_t>(top + dy) * yStride;
        for (int x = 0; x < bgra.cols; ++x, in += 4)
            out[x] = toByte((kYr * in[2] + kYg * in[1] + kYb * in[0] + (1 << (kShift - 1))) >> kShift);
    }
    for (int cx = 0; cx * 2 < bgra.cols; ++cx) {
        const int columns = std::min(2, bgra.cols - cx * 2);
        int r = 0, g = 0, b = 0;
        for (int dy = 0; dy < rows; ++dy) {
            const uint8_t* in = bgra.ptr<uint8_t>(top + dy) + cx * 8;
            for (int dx = 0; dx < columns; ++dx, in += 4) {
                b += in[0];
                g += in[1];
                r += in[2];
            }
        }
        const int count = rows * columns;
        const int scale = count << kShift;
        const int offset = 128 * scale + scale / 2;
        cbRow[cx] = toByte((kCbR * r + kCbG * g + kCbB * b + offset) / scale);
        crRow[cx] = toByte((kCrR * r + kCrG * g + kCrB * b + offset) / scale);
    }
}

// An opaque picture goes to libheif as the 4:2:0 YCbCr the encoder takes, so
// libheif converts nothing: no interleaved RGB copy of the picture (3 bytes a
// pixel) sits beside its YCbCr planes while x265 encodes.
std::expected<ImagePtr, CodecError> makeYCbCrImage(const cv::Mat& bgra, const heif_color_profile_nclx* nclx) {
    heif_image* raw = nullptr;
    heif_error error = heif_image_create(bgra.cols, bgra.rows, heif_colorspace_YCbCr, heif_chroma_420, &raw);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::encodingFailed(describe(error)));
    ImagePtr image(raw);
    const int chromaWidth = (bgra.cols + 1) / 2;
    const int chromaHeight = (bgra.rows + 1) / 2;
    for (const auto& [channel, width, height] : {std::tuple{heif_channel_Y, bgra.cols, bgra.rows},
                                                 std::tuple{heif_channel_Cb, chromaWidth, chromaHeight},
                                                 std::tuple{heif_channel_Cr, chromaWidth, chromaHeight}}) {
        error = heif_image_add_plane(image.get(), channel, width, height, 8);
        if (error.code != heif_error_Ok) return std::unexpected(CodecError::encodingFailed(describe(error)));
    }
    int yStride = 0, cbStride = 0, crStride = 0;
    uint8_t* yPlane = heif_image_get_plane(image.get(), heif_channel_Y, &yStride);
    uint8_t* cbPlane = heif_image_get_plane(image.get(), heif_channel_Cb, &cbStride);
    uint8_t* crPlane = heif_image_get_plane(image.get(), heif_channel_Cr, &crStride);
    cv::parallel_for_(cv::Range(0, chromaHeight), [&](const cv::Range& range) {
        for (int row = range.start; row < range.end; ++row)
            convertRowPair(bgra, row, yPlane, yStride, cbPlane + static_cast<ptrdiff_t>(row) * cbStride,
                           crPlane + static_cast<ptrdiff_t>(row) * crStride);
    });
    if (nclx) heif_image_set_nclx_color_profile(image.get(), nclx);
    return image;
}

// A picture with transparency goes as interleaved RGBA, which libheif
// splits into YCbCr and an alpha plane itself.
std::expected<ImagePtr, CodecError> makeRgbaImage(const cv::Mat& bgra, const heif_color_profile_nclx* nclx) {
    heif_image* raw = nullptr;
    heif_error error = heif_image_create(bgra.cols, bgra.rows, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &raw);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::encodingFailed(describe(error)));
    ImagePtr image(raw);
    error = heif_image_add_plane(image.get(), heif_channel_interleaved, bgra.cols, bgra.rows, 8);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::encodingFailed(describe(error)));

    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // Written straight into libheif's plane.
    cv::Mat rgba(bgra.rows, bgra.cols, CV_8UC4, plane, static_cast<size_t>(stride));
    cv::cvtColor(bgra, rgba, cv::COLOR_BGRA2RGBA);
    if (nclx) heif_image_set_nclx_color_profile(image.get(), nclx);
    return image;
}

bool hasTransparency(const cv::Mat& bgra) {
    cv::Mat alpha;
    cv::extractChannel(bgra, alpha, 3);
    double lowest = 255;
    cv::minMaxLoc(alpha, &lowest);
    return lowest < 255;
}

heif_error writeToDevice(heif_context*, const void* data, size_t size, void* userdata) {
    auto* device = static_cast<QIODevice*>(userdata);
    const qint64 written = device->write(static_cast<const char*>(data), static_cast<qint64>(size));
    if (written != static_cast<qint64>(size)) return {heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "write failed"};
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

}  // namespace

std::expected<void, CodecError> HeifEncoder::encode(const cv::Mat& bgra, QIODevice& output, const Options& options) {
    if (bgra.empty() || bgra.type() != CV_8UC4) return std::unexpected(CodecError::notBgra());

    ContextPtr context(heif_context_alloc());
    if (!context) return std::unexpected(CodecError::contextUnavailable());

    heif_encoder* rawEncoder = nullptr;
    heif_error error = heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::encodingFailed(describe(error)));
    EncoderPtr encoder(rawEncoder);

    error = heif_encoder_set_parameter_string(encoder.get(), "preset", options.preset.toUtf8().constData());
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::encodingFailed(describe(error)));
    error = heif_encoder_set_lossy_quality(encoder.get(), options.quality);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::encodingFailed(describe(error)));

    const bool alpha = options.keepAlpha && hasTransparency(bgra);
    const NclxPtr nclx = srgbProfile();
    auto image = alpha ? makeRgbaImage(bgra, nclx.get()) : makeYCbCrImage(bgra, nclx.get());
    if (!image) return std::unexpected(image.error());

    OptionsPtr encodingOptions(heif_encoding_options_alloc());
    encodingOptions->save_alpha_channel = alpha ? 1 : 0;
    // The colour label goes into the file only when it is named here too
    // (the picture's own profile sets the conversion to YCbCr, not the
    // label) and libheif's default of leaving it out for old macOS readers
    // is turned off. The same profile for both: the label tells the matrix
    // the pixels were converted with.
    if (nclx && encodingOptions->version >= 4) {
        encodingOptions->output_nclx_profile = nclx.get();
        encodingOptions->macOS_compatibility_workaround_no_nclx_profile = 0;
    }

    heif_image_handle* rawHandle = nullptr;
    error = heif_context_encode_image(context.get(), image->get(), encoder.get(), encodingOptions.get(), &rawHandle);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::encodingFailed(describe(error)));
    const HandlePtr handle(rawHandle);

    // A picture that already fits the thumbnail's box is its own thumbnail
    // (libheif refuses a thumbnail that is not smaller than the picture).
    if (options.thumbnailSize > 0 && std::max(bgra.cols, bgra.rows) > options.thumbnailSize) {
        heif_image_handle* rawThumbnail = nullptr;
        error = heif_context_encode_thumbnail(context.get(), image->get(), handle.get(), encoder.get(),
                                              encodingOptions.get(), options.thumbnailSize, &rawThumbnail);
        if (error.code != heif_error_Ok) return std::unexpected(CodecError::encodingFailed(describe(error)));
        const HandlePtr thumbnail(rawThumbnail);
    }

    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = &writeToDevice;
    error = heif_context_write(context.get(), &writer, &output);
    if (error.code != heif_error_Ok) {
        return std::unexpected(
            CodecError::encodingFailed(output.errorString().isEmpty() ? describe(error) : output.errorString()));
    }
    return {};
}
