/*
 * Keeps the newest camera frame and turns it into a saved still when asked. receive() replaces the
 * frame under a lock, and prepare() gathers it with the context and settings into a job. run()
 * then works from that job alone: look, optional post-processing, normalising, encoding and
 * publishing. snap() does this on Qt's thread pool and returns a future, while snapNow() blocks
 * the caller until the file is written or has failed.
 */
#include "camera/engines/photo_engine.h"

#include "core/capture_file_naming.h"
#include "looks/normalise.h"
#include "looks/render_pipeline.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Writes `image` under a hidden name in the output folder and publishes it
// under its capture name. A failure to write names the folder and the
// system's reason, so the user can tell a full or read-only disk from a
// picture that would not encode.
std::expected<QString, CaptureEngineError> writeStill(const cv::Mat& image, PhotoFormat format,
                                                     const StillEncoders& encoders) {
    // Asked for once, so the hidden file, the published file and the error text all refer to the
    // same folder.
    const QString folder = CaptureFileNaming::outputDirectory();
    const QString extension = fileExtension(format);
    // The publishing function refers to this function's local variables, so the target must not be
    // kept beyond this call.
    const StillWriter::Target target{
        folder, QStringLiteral(".Orlune-XXXXXX.%1.part").arg(extension), [&](const QString& hidden) {
            return CaptureFileNaming::publishCaptureFile(hidden, extension, folder);
        }};
    auto written = StillWriter::write(target, encoders.encoding(format, image));
    if (written) return *written;
    // Only an encoding failure is reported as such; every other kind is put down to the folder.
    if (written.error().kind() == StillWriteError::Kind::encodingFailed)
        return std::unexpected(CaptureEngineError::encodingFailed(written.error().detail()));
    return std::unexpected(CaptureEngineError::saveFailed(QDir::toNativeSeparators(folder), written.error().detail()));
}

}  // namespace

PhotoEngine::PhotoEngine(CaptureMode mode, StillEncoders encoders, PostProcess postProcess)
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
    // Set before the frame is checked, so context() changes even when there is no picture to take.
    setContext(context);
    CameraFrame frame;
    {
        const std::scoped_lock guard(lock_);
        // Copied, not taken out: a second photo before the next camera frame still finds a
        // picture.
        frame = latest_;
    }
    if (frame.empty()) return std::nullopt;
    return Job{std::move(frame), context, format, mode(), postProcess_, encoders_};
}

QFuture<PhotoEngine::Snapped> PhotoEngine::snap(const CaptureContext& context, PhotoFormat format) {
    auto job = prepare(context, format);
    // With no frame the future is already finished and holds the error, so callers handle it like
    // any other failed photo.
    if (!job) return QtFuture::makeReadyFuture<Snapped>(std::unexpected(CaptureEngineError::noFrameAvailable()));
    // The task captures the job and not the engine, so frames arriving meanwhile do not replace
    // the one being processed.
    return QtConcurrent::run([job = std::move(*job)] { return run(job); });
}

PhotoEngine::Snapped PhotoEngine::snapNow(const CaptureContext& context, PhotoFormat format) {
    const auto job = prepare(context, format);
    if (!job) return std::unexpected(CaptureEngineError::noFrameAvailable());
    return run(*job);
}

PhotoEngine::Snapped PhotoEngine::run(const Job& job) {
    // Post-processing receives the picture with its look already applied, and encode() normalises
    // whatever it returns.
    cv::Mat image = Looks::process(job.frame.pixels, job.context);
    if (job.postProcess) image = job.postProcess(image);
    return encode(image, job.format, job.mode, job.encoders);
}

PhotoEngine::Snapped PhotoEngine::encode(const cv::Mat& rendered, PhotoFormat format, CaptureMode mode,
                                         const StillEncoders& encoders) {
    // Normalised once, before the format is chosen, so a JPEG fallback starts from the same
    // picture as the failed attempt.
    const cv::Mat image = Looks::normalise(rendered);
    if (image.empty()) return std::unexpected(CaptureEngineError::encodingFailed(QStringLiteral("The processed frame was empty.")));

    // A failed HEIF or PNG write is not an error: the photo is kept as JPEG.
    if (format != PhotoFormat::jpeg) {
        // The first attempt's error is dropped whatever its cause, a full disk included; if JPEG
        // fails as well, the caller sees the JPEG error.
        if (auto path = writeStill(image, format, encoders)) {
            return CapturedAsset::make(*path, CapturedAsset::Kind::still, mode);
        }
    }
    // The only attempt when JPEG was asked for, and the second one otherwise.
    auto path = writeStill(image, PhotoFormat::jpeg, encoders);
    if (!path) return std::unexpected(path.error());
    return CapturedAsset::make(*path, CapturedAsset::Kind::still, mode);
}

