#include "editing/image_editor.h"

#include "core/capture_file_naming.h"
#include "editing/photo_reader.h"
#include "imaging/codecs/bgra_image.h"
#include "imaging/codecs/jpeg_encoder.h"
#include "imaging/scratch_pool.h"
#include "looks/normalise.h"

#include <QColorSpace>
#include <QLoggingCategory>

namespace ImageEditor {

namespace {

Q_LOGGING_CATEGORY(lcEditor, "com.renholt.tamsel.editing")

constexpr double kJpegQuality = 0.95;

EditorError emptyResult() {
    return EditorError::writeFailed(QStringLiteral("The edited image was empty."), EditorError::Subject::photo);
}

// The recipe on a picture, as pixels of their own; empty when nothing is left.
cv::Mat render(const QImage& source, const ImageAdjustments& recipe) {
    // Never written: the recipe makes new pixels whenever it changes any.
    return Looks::normalise(recipe.apply(Codecs::constMatView(source)));
}

// Encodes into a hidden file in `folder`, then publishes it under the
// capture name, numbered when taken. The hidden name is a camera photo's, so
// the leftover sweep also clears one that a crash left behind.
std::expected<QString, EditorError> write(const cv::Mat& image, const QString& folder, PhotoFormat format,
                                          const StillEncoders& encoders) {
    const QString extension = fileExtension(format);
    const StillWriter::Target target{
        folder, QStringLiteral(".Orlune-XXXXXX.%1.part").arg(extension), [&](const QString& hidden) {
            return CaptureFileNaming::publishCaptureFile(hidden, extension, folder);
        }};
    auto written = StillWriter::write(target, encoders.encoding(format, image));
    if (!written)
        return std::unexpected(EditorError::writeFailed(written.error().errorDescription(), EditorError::Subject::photo));
    return *written;
}

}  // namespace

// Measured with bench_photo_edit: superfast and veryfast took about 1.5 to 2
// times as long as ultrafast for files of about the same size and fidelity.
// Quality 85 rather than the shutter's 80, as a copy encodes a photo that
// was compressed once already.
HeifEncoder::Options heifOptions() {
    HeifEncoder::Options options;
    options.preset = QStringLiteral("ultrafast");
    options.quality = 85;
    options.keepAlpha = true;
    return options;
}

StillEncoders encoders() {
    StillEncoders encoders = StillEncoders::standard();
    encoders.heif = [](const cv::Mat& image, QIODevice& out) { return HeifEncoder::encode(image, out, heifOptions()); };
    encoders.jpeg = [](const cv::Mat& image, QIODevice& out) { return JpegEncoder::encode(image, out, kJpegQuality); };
    // The shortcut writes the camera's quality, not the editor's.
    encoders.jpegPlanes = {};
    return encoders;
}

std::expected<QImage, EditorError> preview(const QString& path, const ImageAdjustments& recipe, int maxDimension) {
    auto proxy = PhotoProxy::load(path, maxDimension);
    if (!proxy) return std::unexpected(proxy.error());
    return preview(*proxy, recipe);
}

std::expected<QImage, EditorError> preview(const PhotoProxy& proxy, const ImageAdjustments& recipe) {
    const cv::Mat image = render(proxy.image(), recipe);
    if (image.empty()) return std::unexpected(emptyResult());
    const QImage::Format format = proxy.image().hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // A copy of its own: `image` may be the proxy's own pixels (a neutral recipe).
    QImage shown = QImage(image.data, image.cols, image.rows, static_cast<qsizetype>(image.step), format).copy();
    shown.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return shown;
}

std::expected<QString, EditorError> exportPhoto(const QString& path, const ImageAdjustments& recipe,
                                                PhotoFormat format) {
    return exportPhoto(path, recipe, format, encoders());
}

std::expected<QString, EditorError> exportPhoto(const QString& path, const ImageAdjustments& recipe,
                                                PhotoFormat format, const StillEncoders& encoders) {
    auto source = PhotoReader::readUpright(path);
    if (!source) return std::unexpected(source.error());
    const bool transparent = source->hasAlphaChannel();
    const cv::Mat image = render(*source, recipe);
    // The recipe's stages leave their working buffers in this thread's
    // scratch pool, kept there for the preview's steady frames: after a 12 MP
    // render some 72 MB of them beside the picture, which the encoder needs
    // none of. The picture itself stays with `image`.
    Imaging::ScratchPool::local().clear();
    if (image.empty()) return std::unexpected(emptyResult());
    // The encoder holds some 17 bytes a pixel of its own (BatchExportShare):
    // beside it the save keeps one whole picture, not two. The source goes
    // once the recipe has made new pixels; a neutral recipe's picture is the
    // source's own memory and stays.
    const auto* const sourceBytes = source->constBits();
    if (image.data < sourceBytes || image.data >= sourceBytes + source->sizeInBytes()) *source = QImage();

    const QString folder = CaptureFileNaming::outputDirectory();
    if (format == PhotoFormat::heif) {
        // HEIF keeps alpha; when it cannot be written, a JPEG is, without a
        // word to the user.
        auto written = write(image, folder, PhotoFormat::heif, encoders);
        if (written) return written;
        qCInfo(lcEditor, "The copy is saved as JPEG: %s", qUtf8Printable(written.error().errorDescription()));
    }
    const cv::Mat opaque = transparent ? PhotoReader::overWhite(image) : image;
    return write(opaque, folder, PhotoFormat::jpeg, encoders);
}

}  // namespace ImageEditor
