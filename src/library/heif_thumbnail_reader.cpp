#include "library/heif_thumbnail_reader.h"

#include <QFile>

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <vector>

namespace HeifThumbnailReader {
namespace {

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<heif_image, ImageDeleter>;

Handle primaryHandle(const Context& context, const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    if (heif_context_read_from_file(context.get(), encoded.constData(), nullptr).code != heif_error_Ok) return {};
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok) return {};
    return Handle(handle);
}

Handle embeddedThumbnail(const Handle& primary) {
    if (heif_image_handle_get_number_of_thumbnails(primary.get()) < 1) return {};
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), &id, 1) < 1) return {};
    heif_image_handle* thumbnail = nullptr;
    if (heif_image_handle_get_thumbnail(primary.get(), id, &thumbnail).code != heif_error_Ok) return {};
    return Handle(thumbnail);
}

QImage decode(const Handle& handle) {
    heif_image* raw = nullptr;
    // libheif applies the file's rotation and mirroring while decoding.
    if (heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return {};
    const Image image(raw);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || width <= 0 || height <= 0) return {};
    QImage result(width, height, QImage::Format_RGBA8888);
    for (int row = 0; row < height; ++row)
        std::memcpy(result.scanLine(row), pixels + qsizetype(row) * stride, size_t(width) * 4);
    return result;
}

QImage limited(QImage image, int maxSide) {
    if (image.isNull() || maxSide <= 0 || std::max(image.width(), image.height()) <= maxSide) return image;
    return image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

bool isHeif(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(64);
    const heif_filetype_result type =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
    return type == heif_filetype_yes_supported || type == heif_filetype_maybe;
}

QImage read(const QString& path, int maxSide) {
    const Context context(heif_context_alloc());
    if (!context) return {};
    const Handle primary = primaryHandle(context, path);
    if (!primary) return {};
    if (const Handle thumbnail = embeddedThumbnail(primary)) {
        QImage image = decode(thumbnail);
        if (!image.isNull()) return limited(std::move(image), maxSide);
    }
    return limited(decode(primary), maxSide);
}

QImage readPrimary(const QString& path) {
    const Context context(heif_context_alloc());
    if (!context) return {};
    const Handle primary = primaryHandle(context, path);
    return primary ? decode(primary) : QImage();
}

}  // namespace HeifThumbnailReader
