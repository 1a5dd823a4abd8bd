#include "editing/image_editor.h"

#include "core/capture_file_naming.h"
#include "editing/photo_reader.h"
#include "imaging/codecs/jpeg_encoder.h"
#include "looks/normalise.h"

#include <QColorSpace>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryFile>

namespace ImageEditor {

namespace {

Q_LOGGING_CATEGORY(lcEditor, "com.renholt.tamsel.editing")

constexpr double kJpegQuality = 0.95;

EditorError emptyResult() { return EditorError::writeFailed(QStringLiteral("The edited image was empty.")); }

// The recipe on a picture, as pixels of their own; empty when nothing is left.
cv::Mat render(const QImage& source, const ImageAdjustments& recipe) {
    // Never written: the recipe makes new pixels whenever it changes any.
    return Looks::normalise(recipe.apply(PhotoReader::bgraView(source)));
}

// Encodes into a hidden temporary file in `folder`, then publishes it under
// the capture name, numbered when taken. On any failure nothing is left; the
// temporary name is a camera photo's, so the leftover sweep also clears one
// that a crash left behind.
std::expected<QString, EditorError> write(const cv::Mat& image, const QString& folder, const QString& extension,
                                          const StillEncoder& encoder) {
    const auto failed = [](const QString& reason) { return std::unexpected(EditorError::writeFailed(reason)); };
    if (!encoder) return failed(QStringLiteral("No writer for .%1 files.").arg(extension));
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".Orlune-XXXXXX.%1.part").arg(extension)));
    if (!temporary.open()) return failed(temporary.errorString());
    if (auto written = encoder(image, temporary); !written) {
        if (temporary.error() != QFileDevice::NoError) return failed(temporary.errorString());
        return failed(written.error().errorDescription());
    }
    if (!temporary.flush()) return failed(temporary.errorString());
    temporary.close();
    if (temporary.error() != QFileDevice::NoError) return failed(temporary.errorString());
    auto published = CaptureFileNaming::publishCaptureFile(temporary.fileName(), extension, folder);
    if (!published) return failed(published.error().errorDescription());
    temporary.setAutoRemove(false);
    return *published;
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

Encoders Encoders::standard() {
    return {
        [](const cv::Mat& image, QIODevice& out) { return HeifEncoder::encode(image, out, heifOptions()); },
        [](const cv::Mat& image, QIODevice& out) { return JpegEncoder::encode(image, out, kJpegQuality); },
    };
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

std::expected<QString, EditorError> exportPhoto(const QString& path, const ImageAdjustments& recipe, bool heif) {
    return exportPhoto(path, recipe, heif, Encoders::standard());
}

std::expected<QString, EditorError> exportPhoto(const QString& path, const ImageAdjustments& recipe, bool heif,
                                                const Encoders& encoders) {
    auto source = PhotoReader::readUpright(path);
    if (!source) return std::unexpected(source.error());
    const cv::Mat image = render(*source, recipe);
    if (image.empty()) return std::unexpected(emptyResult());

    const QString folder = CaptureFileNaming::outputDirectory();
    if (heif) {
        // HEIF keeps alpha; when it cannot be written, a JPEG is, without a
        // word to the user.
        auto written = write(image, folder, QStringLiteral("heic"), encoders.heif);
        if (written) return written;
        qCInfo(lcEditor, "The copy is saved as JPEG: %s", qUtf8Printable(written.error().errorDescription()));
    }
    const cv::Mat opaque = source->hasAlphaChannel() ? PhotoReader::overWhite(image) : image;
    return write(opaque, folder, QStringLiteral("jpg"), encoders.jpeg);
}

}  // namespace ImageEditor
