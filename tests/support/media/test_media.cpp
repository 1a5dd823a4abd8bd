/*
 * Makes the pictures, photos and movies the tests read, encoding them through Qt, libheif or
 * GStreamer. A photo starts as a plain picture with one marked corner and goes to the encoder its
 * extension selects. Turns are never drawn into the pixels: a JPEG gets an EXIF segment spliced
 * into its encoded bytes, and a movie has its track matrix overwritten once the muxer has closed
 * the file.
 */
#include "support/media/test_media.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <gst/gst.h>
#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace TestMedia {
namespace {

// Wraps a little-endian TIFF block with a single directory entry in an APP1 segment. The 8 in the
// TIFF header is the offset of the directory that follows it; the explicit lengths keep the
// embedded zero bytes, which would otherwise end the string early.
QByteArray exifOrientationSegment(int orientation) {
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const char entry[] = {1, 0,                       // one IFD entry
                          0x12, 0x01, 3, 0, 1, 0, 0, 0,  // orientation, SHORT, count 1
                          char(orientation), 0, 0, 0,   // value
                          0, 0, 0, 0};                  // no next IFD
    tiff.append(entry, sizeof entry);
    QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The length counts its own two bytes but not the marker, and is stored high byte first: 6 + 8
    // + 18 bytes of payload give 34, written 00 22.
    const int length = int(payload.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    return segment + payload;
}

// Writes the track header's display matrix for a turn of `quarterTurns` × 90°
// clockwise (the muxer writes the identity).
bool setTrackTurn(const QString& path, int quarterTurns) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    const QByteArray contents = file.readAll();
    const qsizetype header = contents.indexOf("tkhd");
    if (header < 0) return false;
    // 44 bytes past the start of the box type. This fits a version 0 header with 32-bit times;
    // 64-bit times would push the matrix further back.
    const qint64 matrixOffset = header + 4 + 4 + 4 * 5 + 8 + 2 * 4;  // version, times, id, duration, layer…
    constexpr qint32 one = 0x00010000;
    const qint32 cosine[] = {1, 0, -1, 0};
    const qint32 sine[] = {0, 1, 0, -1};
    const int turn = quarterTurns % 4;
    // 16.16 fixed point, except the last value, which is 2.30. One turn gives rows 0 1 0 and -1 0
    // 0, clockwise because y grows downwards. `quarterTurns` indexes the tables, so it must not be
    // negative; 4 gives the identity again.
    const qint32 matrix[9] = {cosine[turn] * one, sine[turn] * one, 0, -sine[turn] * one, cosine[turn] * one, 0,
                              0, 0, 0x40000000};
    QByteArray bytes;
    for (const qint32 value : matrix)
        for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((quint32(value) >> shift) & 0xFF));
    // Reading left the position at the end, hence the seek; the 36 bytes replace the old matrix
    // without changing the file's length.
    return file.seek(matrixOffset) && file.write(bytes) == bytes.size();
}

}  // namespace

QImage picture(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 4, size.height() / 4), Qt::black);
    return image;
}

bool writeJpeg(const QString& path, const QImage& image, int exifOrientation) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (!writer.write(image)) return false;
    // Offset 2 lies just behind the start-of-image marker, so the EXIF segment precedes those Qt
    // wrote.
    if (exifOrientation > 0) encoded.insert(2, exifOrientationSegment(exifOrientation));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(encoded) == encoded.size();
}

bool writeHeif(const QString& path, const QImage& source, int thumbnailSide) {
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, heif_encoder_release);
    heif_encoder_set_parameter_string(encoder.get(), "preset", "ultrafast");
    heif_encoder_set_lossy_quality(encoder.get(), 60);
    heif_image* rawImage = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage)
            .code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    heif_image_add_plane(image.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // Row by row, because the two strides may differ: a 5 pixel row holds 15 bytes, but QImage
    // pads it to 16.
    for (int row = 0; row < rgb.height(); ++row)
        std::memcpy(plane + qsizetype(row) * stride, rgb.constScanLine(row), size_t(rgb.width()) * 3);
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &rawHandle).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle, heif_image_handle_release);
    if (thumbnailSide > 0) {
        heif_image_handle* thumbnail = nullptr;
        if (heif_context_encode_thumbnail(context.get(), image.get(), handle.get(), encoder.get(), nullptr, thumbnailSide,
                                          &thumbnail)
                .code != heif_error_Ok)
            return false;
        // Encoding can succeed without yielding a thumbnail, so the handle may be null here.
        // Releasing it leaves the thumbnail in the context.
        if (thumbnail) heif_image_handle_release(thumbnail);
    }
    return heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code == heif_error_Ok;
}

bool writePhoto(const QString& path, QSize size, int exifOrientation) {
    const QString extension = QFileInfo(path).suffix().toLower();
    const QImage image = picture(size, Qt::darkCyan);
    if (extension == QLatin1String("heic")) return writeHeif(path, image, 0);
    if (extension == QLatin1String("png")) return image.save(path, "PNG");
    // Any other extension, or none, ends up here; only this branch uses the orientation.
    return writeJpeg(path, image, exifOrientation);
}

bool writeMovie(const QString& path, QSize size, int frames, int quarterTurns) {
    gst_init(nullptr, nullptr);
    const QString description =
        QStringLiteral("videotestsrc num-buffers=%1 ! video/x-raw,width=%2,height=%3,framerate=30/1 ! jpegenc ! "
                       "qtmux ! filesink name=sink")
            .arg(frames)
            .arg(size.width())
            .arg(size.height());
    GError* error = nullptr;
    std::unique_ptr<GstElement, decltype(&gst_object_unref)> pipeline(
        gst_parse_launch(description.toUtf8().constData(), &error), gst_object_unref);
    // The parser may return a pipeline along with an error, so the pointer already owns it before
    // this early return.
    if (error) {
        g_error_free(error);
        return false;
    }
    std::unique_ptr<GstElement, decltype(&gst_object_unref)> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"),
                                                                  gst_object_unref);
    // Set as a property, so spaces or quotes in the path need no escaping in the pipeline
    // description.
    g_object_set(sink.get(), "location", QFile::encodeName(path).constData(), nullptr);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    std::unique_ptr<GstBus, decltype(&gst_object_unref)> bus(gst_element_get_bus(pipeline.get()), gst_object_unref);
    // End of stream arrives after the muxer has written its index, without which the movie would
    // not open. After 20 seconds the message is null, which counts as failure.
    GstMessage* message = gst_bus_timed_pop_filtered(bus.get(), 20 * GST_SECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool finished = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message) gst_message_unref(message);
    // Closes the file, which must happen before the matrix is patched and before the pipeline is
    // released.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return finished && (quarterTurns == 0 || setTrackTurn(path, quarterTurns));
}

}  // namespace TestMedia
