/*
 * Opens a HEIF file by path and gives its size, its thumbnail, its whole picture as RGB, or its
 * YCbCr planes. Each public call opens the file afresh and keeps nothing for the next, so asking
 * for the size and then the picture reads the file twice. The RGB routes share one decoding step
 * and differ in where the pixels end up: a fresh copy or the caller's own image. The plane route
 * hands out libheif's memory uncopied, together with an owner that keeps it alive. Failures come
 * back as CodecError values.
 */
#include "imaging/codecs/heif_reader.h"

#include "imaging/codecs/bgra_image.h"
#include "imaging/codecs/heif_handles.h"

#include <opencv2/imgproc.hpp>

#include <QColorSpace>

#include <memory>

namespace {

using Heif::ContextPtr;
using Heif::describe;
using Heif::HandlePtr;
using Heif::ImagePtr;
using Heif::NclxPtr;

// Members are destroyed in reverse order, so the primary handle is released before the context it
// came from.
struct OpenFile {
    ContextPtr context;
    HandlePtr primary;
};

std::expected<OpenFile, CodecError> open(const QString& path) {
    ContextPtr context(heif_context_alloc());
    if (!context) return std::unexpected(CodecError::contextUnavailable());
    // The temporary byte array lasts until the end of this statement, which keeps the path pointer
    // valid during the call.
    heif_error error = heif_context_read_from_file(context.get(), path.toLocal8Bit().constData(), nullptr);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::decodingFailed(describe(error)));
    heif_image_handle* raw = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &raw);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::decodingFailed(describe(error)));
    return OpenFile{std::move(context), HandlePtr(raw)};
}

// The picture as libheif decodes it (8-bit interleaved RGB) and a view of its
// pixels, valid while `image` lives.
struct DecodedRgb {
    ImagePtr image;
    QImage view;
};

// Rows in libheif's plane may be padded, so the view is given libheif's stride; without it QImage
// would assume its own row alignment and could skew the picture.
std::expected<DecodedRgb, CodecError> decodeRgb(heif_image_handle* handle) {
    heif_image* raw = nullptr;
    const heif_error error = heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::decodingFailed(describe(error)));
    ImagePtr image(raw);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0) return std::unexpected(CodecError::emptyPicture());
    // Built on a const pointer, the QImage treats the buffer as read-only and copies it before any
    // change.
    const QImage view(plane, width, height, stride, QImage::Format_RGB888);
    // Moving the owner passes on the pointer and leaves the pixels in place, so the view still
    // points at them.
    return DecodedRgb{std::move(image), view};
}

std::expected<QImage, CodecError> decodeHandle(heif_image_handle* handle) {
    auto decoded = decodeRgb(handle);
    if (!decoded) return std::unexpected(decoded.error());
    // The deep copy is needed because `decoded` frees libheif's pixels on return.
    QImage result = decoded->view.copy();
    // Only labels the picture; the pixel values stay as they are.
    result.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return result;
}

// Whether colours so described are a JPEG's own: BT.601 coefficients over the
// full range of each byte. Anything else would need converting first.
bool jpegColours(const heif_color_profile_nclx& nclx) {
    // The two codes name the same matrix coefficients, so either one will do.
    const bool bt601 = nclx.matrix_coefficients == heif_matrix_coefficients_ITU_R_BT_601_6 ||
                       nclx.matrix_coefficients == heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G;
    return bt601 && nclx.full_range_flag != 0;
}

// What a colour label says of the colours; none when there is no label.
template <typename Item, typename Read>
std::optional<bool> labelledJpegColours(const Item* item, Read read) {
    heif_color_profile_nclx* raw = nullptr;
    // A failed read and a null profile both count as having no label.
    if (read(item, &raw).code != heif_error_Ok || !raw) return std::nullopt;
    const NclxPtr nclx(raw);
    return jpegColours(*nclx);
}

std::optional<bool> fileSaysJpegColours(const heif_image_handle* handle) {
    return labelledJpegColours(handle, [](const heif_image_handle* item, heif_color_profile_nclx** out) {
        return heif_image_handle_get_nclx_color_profile(item, out);
    });
}

// An unlabelled picture is converted by libheif as BT.601 over the full
// range, as JPEG stores it: the planes then give the general path's colours.
bool decodedForJpeg(const heif_image* image) {
    // Checks what the decoder really delivered, since the callers go on to read the planes as
    // 8-bit 4:2:0.
    if (heif_image_get_colorspace(image) != heif_colorspace_YCbCr || heif_image_get_chroma_format(image) != heif_chroma_420)
        return false;
    for (const heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr})
        if (heif_image_get_bits_per_pixel_range(image, channel) != 8) return false;
    const auto labelled = labelledJpegColours(image, [](const heif_image* item, heif_color_profile_nclx** out) {
        return heif_image_get_nclx_color_profile(item, out);
    });
    return labelled.value_or(true);
}

}  // namespace

// Takes the size from the primary handle, so no pixels are decoded.
std::expected<QSize, CodecError> HeifReader::size(const QString& path) {
    auto file = open(path);
    if (!file) return std::unexpected(file.error());
    return QSize(heif_image_handle_get_width(file->primary.get()), heif_image_handle_get_height(file->primary.get()));
}

std::expected<QImage, CodecError> HeifReader::thumbnail(const QString& path) {
    auto file = open(path);
    if (!file) return std::unexpected(file.error());
    heif_item_id id = 0;
    // There is room for one id, so only one thumbnail is considered even when the file has
    // several.
    if (heif_image_handle_get_list_of_thumbnail_IDs(file->primary.get(), &id, 1) < 1) {
        return std::unexpected(CodecError::noThumbnail());
    }
    heif_image_handle* raw = nullptr;
    const heif_error error = heif_image_handle_get_thumbnail(file->primary.get(), id, &raw);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::decodingFailed(describe(error)));
    const HandlePtr thumbnail(raw);
    return decodeHandle(thumbnail.get());
}

std::expected<QImage, CodecError> HeifReader::decode(const QString& path) {
    auto file = open(path);
    if (!file) return std::unexpected(file.error());
    return decodeHandle(file->primary.get());
}

std::expected<void, CodecError> HeifReader::decode(const QString& path, QImage& into) {
    auto file = open(path);
    if (!file) return std::unexpected(file.error());
    auto decoded = decodeRgb(file->primary.get());
    if (!decoded) return std::unexpected(decoded.error());
    const QImage& rgb = decoded->view;
    // Errors before this line leave `into` untouched. A matching image is kept so that its memory
    // can be reused.
    if (into.size() != rgb.size() || into.format() != QImage::Format_RGB32) into = QImage(rgb.size(), QImage::Format_RGB32);
    // decodeRgb has already refused empty sizes, so a null image here means that the new one could
    // not be created.
    if (into.isNull()) return std::unexpected(CodecError::emptyPicture());
    // RGB32 is B, G, R, 0xff in memory: the bytes Qt's own RGB888 conversion writes.
    const cv::Mat from = Codecs::constMatView(rgb);
    cv::Mat to = Codecs::matView(into);
    // cvtColor writes into the memory `to` refers to only while its size and type fit the result;
    // otherwise it allocates a new buffer and `into` would stay unfilled.
    cv::cvtColor(from, to, cv::COLOR_RGB2BGRA);
    into.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return {};
}

// Has three outcomes: an error when reading fails, an empty optional when the picture does not
// suit a JPEG, and otherwise the planes.
std::expected<std::optional<HeifReader::Planes>, CodecError> HeifReader::jpegPlanes(const QString& path) {
    auto file = open(path);
    if (!file) return std::unexpected(file.error());
    const heif_image_handle* handle = file->primary.get();
    // Comparing the optional with false matches only a label that says other colours. A missing
    // label does not equal false, so such a file goes on to be decoded and is checked again
    // afterwards.
    if (heif_image_handle_has_alpha_channel(handle) || heif_image_handle_get_luma_bits_per_pixel(handle) != 8 ||
        heif_image_handle_get_chroma_bits_per_pixel(handle) != 8 || fileSaysJpegColours(handle) == false)
        return std::nullopt;

    heif_image* raw = nullptr;
    const heif_error error = heif_decode_image(handle, &raw, heif_colorspace_YCbCr, heif_chroma_420, nullptr);
    if (error.code != heif_error_Ok) return std::unexpected(CodecError::decodingFailed(describe(error)));
    // Owned before the next check, so that returning early still releases the picture.
    std::shared_ptr<heif_image> image(raw, Heif::ImageDeleter{});
    if (!decodedForJpeg(image.get())) return std::nullopt;

    Planes planes{{}, image};
    YCbCr420& view = planes.view;
    view.width = heif_image_get_width(raw, heif_channel_Y);
    view.height = heif_image_get_height(raw, heif_channel_Y);
    // Each plane carries its own stride, as padding may differ between them.
    const auto plane = [raw](heif_channel channel) {
        int stride = 0;
        const uint8_t* data = heif_image_get_plane_readonly(raw, channel, &stride);
        return YCbCr420::Plane{data, stride};
    };
    view.y = plane(heif_channel_Y);
    view.cb = plane(heif_channel_Cb);
    view.cr = plane(heif_channel_Cr);
    if (view.width <= 0 || view.height <= 0 || !view.y.data || !view.cb.data || !view.cr.data)
        return std::unexpected(CodecError::emptyPicture());
    // Chroma planes of another size than 4:2:0's would be read past their end.
    if (heif_image_get_width(raw, heif_channel_Cb) < view.chromaWidth() ||
        heif_image_get_height(raw, heif_channel_Cb) < view.chromaHeight() ||
        heif_image_get_width(raw, heif_channel_Cr) < view.chromaWidth() ||
        heif_image_get_height(raw, heif_channel_Cr) < view.chromaHeight())
        return std::nullopt;
    // The view points into libheif's picture and not into this struct, so it stays valid when the
    // struct is copied or moved, as long as an owner remains.
    return planes;
}
