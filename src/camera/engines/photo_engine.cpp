#include "camera/engines/photo_engine.h"

#include "core/capture_file_naming.h"
#include "imaging/codecs/heif_encoder.h"
#include "imaging/codecs/jpeg_encoder.h"
#include "imaging/codecs/png_encoder.h"
#include "looks/normalise.h"
#include "looks/render_pipeline.h"

#include <QDir>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Writes `image` under a hidden temporary name in the output folder and then
// publishes it under its capture name, so that a half-written photo is never
// visible and no existing file is ever replaced.
std::expected<QString, CaptureEngineError> writeStill(const cv::Mat& image, const QString& extension,
                                                     const PhotoEngine::StillEncoder& encoder) {
    const auto failed = [](const QString& reason) {
        return std::unexpected(CaptureEngineError::encodingFailed(reason));
    };
    if (!encoder) return failed(QStringLiteral("No writer for .%1 files.").arg(extension));
    const QString folder = CaptureFileNaming::outputDirectory();
    // A failure to write names the folder and the system's reason, so the
    // user can tell a full or read-only disk from a picture that would not
    // encode.
    const auto notSaved = [&folder](const QString& reason) {
        return std::unexpected(CaptureEngineError::saveFailed(QDir::toNativeSeparators(folder), reason));
    };
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".Orlune-XXXXXX.%1.part").arg(extension)));
    if (!temporary.open()) return notSaved(temporary.errorString());
    if (auto written = encoder(image, temporary); !written) {
        if (temporary.error() != QFileDevice::NoError) return notSaved(temporary.errorString());
        return failed(written.error().errorDescription());
    }
    if (!temporary.flush()) return notSaved(temporary.errorString());
    temporary.close();
    if (temporary.error() != QFileDevice::NoError) return notSaved(temporary.errorString());

    auto published = CaptureFileNaming::publishCaptureFile(temporary.fileName(), extension, folder);
    if (!published) return notSaved(published.error().errorDescription());
    temporary.setAutoRemove(false);
    return *published;
}

}  // namespace

PhotoEngine::Encoders PhotoEngine::Encoders::standard() {
    return {
        [](const cv::Mat& image, QIODevice& out) { return HeifEncoder::encode(image, out); },
        [](const cv::Mat& image, QIODevice& out) { return PngEncoder::encode(image, out); },
        [](const cv::Mat& image, QIODevice& out) { return JpegEncoder::encode(image, out, JpegEncoder::kDefaultQuality); },
    };
}

PhotoEngine::PhotoEngine(CaptureMode mode, Encoders encoders, PostProcess postProcess)
    : CaptureEngine(mode), encoders_(std::move(encoders)), postProcess_(std::move(postProcess)) {}

void PhotoEngine::receive(const CameraFrame& frame) {
    CameraFrame previous;
    {
        const std::scoped_lock guard(lock_);
        previous = std::exchange(latest_, frame);
    }
    // `previous` releases its pixels here, outside the lock.
}

bool PhotoEngine::hasFrame() const {
    const std::scoped_lock guard(lock_);
    return !latest_.empty();
}

std::optional<PhotoEngine::Job> PhotoEngine::prepare(const CaptureContext& context, PhotoFormat format) {
    setContext(context);
    CameraFrame frame;
    {
        const std::scoped_lock guard(lock_);
        frame = latest_;
    }
    if (frame.empty()) return std::nullopt;
    return Job{std::move(frame), context, format, mode(), postProcess_, encoders_};
}

QFuture<PhotoEngine::Snapped> PhotoEngine::snap(const CaptureContext& context, PhotoFormat format) {
    auto job = prepare(context, format);
    if (!job) return QtFuture::makeReadyFuture<Snapped>(std::unexpected(CaptureEngineError::noFrameAvailable()));
    return QtConcurrent::run([job = std::move(*job)] { return run(job); });
}

PhotoEngine::Snapped PhotoEngine::snapNow(const CaptureContext& context, PhotoFormat format) {
    const auto job = prepare(context, format);
    if (!job) return std::unexpected(CaptureEngineError::noFrameAvailable());
    return run(*job);
}

PhotoEngine::Snapped PhotoEngine::run(const Job& job) {
    cv::Mat image = Looks::process(job.frame.pixels, job.context);
    if (job.postProcess) image = job.postProcess(image);
    return encode(image, job.format, job.mode, job.encoders);
}

PhotoEngine::Snapped PhotoEngine::encode(const cv::Mat& rendered, PhotoFormat format, CaptureMode mode,
                                         const Encoders& encoders) {
    const cv::Mat image = Looks::normalise(rendered);
    if (image.empty()) return std::unexpected(CaptureEngineError::encodingFailed(QStringLiteral("The processed frame was empty.")));

    const auto encoderOf = [&encoders](PhotoFormat of) -> const StillEncoder& {
        switch (of) {
        case PhotoFormat::heif: return encoders.heif;
        case PhotoFormat::png: return encoders.png;
        case PhotoFormat::jpeg: break;
        }
        return encoders.jpeg;
    };
    // A failed HEIF or PNG write is not an error: the photo is kept as JPEG.
    if (format != PhotoFormat::jpeg) {
        if (auto path = writeStill(image, fileExtension(format), encoderOf(format))) {
            return CapturedAsset::make(*path, CapturedAsset::Kind::still, mode);
        }
    }
    auto path = writeStill(image, fileExtension(PhotoFormat::jpeg), encoders.jpeg);
    if (!path) return std::unexpected(path.error());
    return CapturedAsset::make(*path, CapturedAsset::Kind::still, mode);
}

