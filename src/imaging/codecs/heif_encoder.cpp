#include "imaging/codecs/heif_encoder.h"

#include "imaging/codecs/heif_handles.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <memory>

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

std::expected<ImagePtr, CodecError> makeRgbImage(const cv::Mat& bgra, bool alpha, const heif_color_profile_nclx* nclx) {
    heif_image* raw = nullptr;
    heif_error error = heif_image_create(bgra.cols, bgra.rows, heif_colorspace_RGB,
                                         alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &raw);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::encodingFailed(describe(error)));
    ImagePtr image(raw);
    error = heif_image_add_plane(image.get(), heif_channel_interleaved, bgra.cols, bgra.rows, 8);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::encodingFailed(describe(error)));

    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // Written straight into libheif's plane.
    if (alpha) {
        cv::Mat rgba(bgra.rows, bgra.cols, CV_8UC4, plane, static_cast<size_t>(stride));
        cv::cvtColor(bgra, rgba, cv::COLOR_BGRA2RGBA);
    } else {
        cv::Mat rgb(bgra.rows, bgra.cols, CV_8UC3, plane, static_cast<size_t>(stride));
        cv::cvtColor(bgra, rgb, cv::COLOR_BGRA2RGB);
    }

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
    auto image = makeRgbImage(bgra, alpha, nclx.get());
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
