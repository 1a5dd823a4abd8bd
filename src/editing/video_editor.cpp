#include "editing/video_editor.h"

#include "core/capture_file_naming.h"
#include "looks/normalise.h"
#include "media/movies/movie_source.h"
#include "media/movies/movie_transcoder.h"
#include "media/movies/movie_trim_copy.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryFile>
#include <QThreadPool>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Exports and queries run here, off the main thread. Two threads, so a
// length query for the trim strip never waits behind a long export.
QThreadPool& videoPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setObjectName(QStringLiteral("orlune.editing.video"));
        pool.setMaxThreadCount(2);
        return true;
    }();
    (void)configured;
    return pool;
}

template <typename Result, typename Work>
QFuture<Result> onVideoPool(Work work) {
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    videoPool().start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

// Times are kept in 1/600 s, as the editor's trim strip counts them.
std::int64_t inUnits600(double seconds) { return std::llround(seconds * 600.0); }

EditorError fromOpening(const MovieError& error) { return EditorError::platform(error.errorDescription()); }

EditorError fromTranscoding(const MovieError& error) {
    switch (error.kind()) {
    case MovieError::Kind::readFailed: return EditorError::readFailed(error.errorDescription());
    case MovieError::Kind::noDecoder:
    case MovieError::Kind::noVideoEncoder:
    case MovieError::Kind::noAudioEncoder: return EditorError::unsupported(QStringLiteral("This clip cannot be exported."));
    case MovieError::Kind::invalidSize:
    case MovieError::Kind::videoTrackRejected:
        return EditorError::writeFailed(QStringLiteral("The writer rejected the video input."));
    case MovieError::Kind::failed:
        if (error.detail().isEmpty()) return EditorError::writeFailed(QStringLiteral("The export failed."));
        break;
    default: break;
    }
    return EditorError::writeFailed(error.errorDescription());
}

// The copy's picture size for a graded export: the recipe's crop and turns on
// the upright W × H, each side brought down to an even number (an encoder
// needs them even); W × H when the recipe leaves nothing.
QSize gradedSize(const ImageAdjustments& adjustments, QSize upright) {
    ImageAdjustments geometry;
    geometry.crop = adjustments.crop;
    geometry.rotationQuarters = adjustments.rotationQuarters;
    const cv::Mat black(upright.height(), upright.width(), CV_8UC4, cv::Scalar(0, 0, 0, 255));
    const cv::Mat shaped = geometry.apply(black);
    const QSize size = shaped.empty() ? upright : QSize(shaped.cols, shaped.rows);
    return {size.width() / 2 * 2, size.height() / 2 * 2};
}

// A hidden file in the destination folder, there until it is published or removed.
std::expected<QString, EditorError> temporaryFile(const QString& folder) {
    QDir().mkpath(folder);
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".Orlune-XXXXXX.mov.part")));
    file.setAutoRemove(false);
    if (!file.open()) return std::unexpected(EditorError::writeFailed(file.errorString()));
    return file.fileName();
}

// A plain trim copies the stored pictures between the key pictures inside
// the range and encodes only those around the cuts; a clip that cannot be
// copied that way is encoded whole, from the same opened source.
std::expected<void, MovieError> trim(MovieSource& source, const MovieTranscoder::Options& options) {
    auto copied = MovieTrimCopy::write(source, options.copy);
    if (!copied) return std::unexpected(copied.error());
    if (*copied == MovieTrimCopy::Outcome::written) return {};
    return MovieTranscoder::transcode(source, options);
}

}  // namespace

std::expected<QString, EditorError> VideoEditor::exportClipNow(const QString& path, const Edit& edit,
                                                               const Progress& progress, const QString& folder) {
    const auto report = [&](double fraction) {
        if (progress) progress(fraction);
    };
    // Opened once: the plain trim's copy reads it first, and the transcode
    // reads the same source when the copy declines.
    auto source = MovieSource::open(path);
    if (!source) return std::unexpected(fromOpening(source.error()));

    const std::int64_t start = inUnits600(std::max(edit.start, 0.0));
    const std::int64_t end = inUnits600(edit.end.value_or(source->durationSeconds()));
    if (end <= start) return std::unexpected(EditorError::unsupported(QStringLiteral("The trim end must come after the start.")));

    MovieTranscoder::Options options;
    options.copy.start600 = start;
    options.copy.end600 = end;
    options.copy.constantQuality = kConstantQuality;
    options.copy.preset = QString::fromLatin1(kPreset);
    const bool graded = edit.adjustments != ImageAdjustments{};
    if (graded) {
        if (!source->hasVideo()) return std::unexpected(EditorError::unsupported(QStringLiteral("This clip has no video track.")));
        // Frames are turned upright first, so the crop and the turns apply
        // to the picture the user sees, and the copy needs no matrix.
        options.upright = true;
        options.outputSize = gradedSize(edit.adjustments, source->uprightSize());
        const double seconds = double(end - start) / 600.0;
        const int total = std::max(1, int(std::floor(seconds * source->nominalFrameRate())));
        options.frame = [&adjustments = edit.adjustments](const cv::Mat& bgra) {
            return Looks::normalise(adjustments.apply(bgra));
        };
        options.progress = [&report, total](int written) {
            if (written % 10 == 0) report(std::min(double(written) / total, 0.98));
        };
    }

    const QString destination = folder.isEmpty() ? CaptureFileNaming::outputDirectory() : folder;
    auto temporary = temporaryFile(destination);
    if (!temporary) return std::unexpected(temporary.error());
    options.copy.output = *temporary;

    if (!graded) report(0.1);
    if (auto written = graded ? MovieTranscoder::transcode(*source, options) : trim(*source, options); !written) {
        QFile::remove(*temporary);
        return std::unexpected(fromTranscoding(written.error()));
    }
    if (!graded) report(0.95);
    auto published = CaptureFileNaming::publishCaptureFile(*temporary, QStringLiteral("mov"), destination);
    if (!published) {
        QFile::remove(*temporary);
        return std::unexpected(EditorError::writeFailed(published.error().errorDescription()));
    }
    report(1.0);
    return *published;
}

std::expected<double, EditorError> VideoEditor::durationNow(const QString& path) {
    auto source = MovieSource::open(path);
    if (!source) return std::unexpected(fromOpening(source.error()));
    return source->durationSeconds();
}

std::expected<VideoEditor::ClipInfo, EditorError> VideoEditor::probeNow(const QString& path) {
    auto source = MovieSource::open(path);
    if (!source) return std::unexpected(fromOpening(source.error()));
    return ClipInfo{source->uprightSize(), source->audioTrackCount() > 0, source->durationSeconds()};
}

QFuture<std::expected<QString, EditorError>> VideoEditor::exportClip(const QString& path, const Edit& edit,
                                                                     Progress progress, const QString& folder) {
    return onVideoPool<std::expected<QString, EditorError>>(
        [path, edit, progress = std::move(progress), folder] { return exportClipNow(path, edit, progress, folder); });
}

QFuture<std::expected<double, EditorError>> VideoEditor::duration(const QString& path) {
    return onVideoPool<std::expected<double, EditorError>>([path] { return durationNow(path); });
}

QFuture<std::expected<VideoEditor::ClipInfo, EditorError>> VideoEditor::probe(const QString& path) {
    return onVideoPool<std::expected<ClipInfo, EditorError>>([path] { return probeNow(path); });
}
