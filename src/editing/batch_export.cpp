#include "editing/batch_export.h"

#include "core/capture_file_naming.h"
#include "editing/batch_export_share.h"
#include "editing/photo_reader.h"
#include "editing/picture_pool.h"
#include "imaging/codecs/bgra_image.h"
#include "imaging/codecs/heif_reader.h"
#include "imaging/codecs/plain_still.h"
#include "imaging/scratch_pool.h"
#include "looks/normalise.h"
#include "platform/files/no_replace_move.h"
#include "platform/system/free_memory.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcBatch, "com.renholt.tamsel.batch")

constexpr BatchExport::Format kFormats[] = {BatchExport::Format::keep, BatchExport::Format::heif,
                                            BatchExport::Format::jpeg, BatchExport::Format::png};

// The conversions of the whole process: as many photos at once as there are
// processors, at most four (beyond that a photo's memory costs more than the
// processor it gains). Two exporters (a tab left and opened again mid-run)
// share these threads, each run within its own pictures' budget. The pool
// lives as long as the process, so a run outlives whoever started it.
QThreadPool& exportPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setObjectName(QStringLiteral("orlune.editing.export"));
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
        return true;
    }();
    (void)configured;
    return pool;
}

struct Target {
    PhotoFormat format;
    bool opaque;
};

Target targetFor(BatchExport::Format format, const QString& sourcePath) {
    // Keeping the format keeps HEIF photos HEIF; every other source becomes JPEG.
    const bool heifSource = QFileInfo(sourcePath).suffix().toLower() == fileExtension(PhotoFormat::heif);
    const PhotoFormat written =
        BatchExport::photoFormat(format).value_or(heifSource ? PhotoFormat::heif : PhotoFormat::jpeg);
    return {written, written != PhotoFormat::png};
}

// A photo that needs no new pixels: the default recipe, no size limit it
// exceeds, and a plain file (PlainStill) of the very format the export
// writes. Its own bytes are then the picture a fresh encoding would hold,
// without a second loss.
bool unchanged(const QString& path, const BatchExport::Options& options, const std::optional<PlainStill>& plain) {
    if (!plain || options.adjustments != ImageAdjustments{}) return false;
    if (options.maxDimension && *options.maxDimension < std::max(plain->size.width(), plain->size.height())) return false;
    switch (targetFor(options.format, path).format) {
    case PhotoFormat::jpeg: return plain->codec == PlainStill::Codec::jpeg;
    case PhotoFormat::heif: return plain->codec == PlainStill::Codec::heif;
    case PhotoFormat::png: break;
    }
    return false;
}

// The photo's share of its run's budget (BatchExportShare): none for a photo
// copied as it is, which decodes nothing.
std::size_t budgetShare(const QString& path, const BatchExport::Options& options) {
    if (unchanged(path, options, PlainStill::read(path))) return 0;
    BatchExportShare::Photo photo{QImageReader(path).size()};
    if (!photo.size.isValid()) {
        if (const auto heif = HeifReader::size(path)) {
            photo.size = *heif;
            photo.heifSource = true;
        }
    }
    photo.heifWritten = targetFor(options.format, path).format == PhotoFormat::heif;
    return BatchExportShare::bytes(photo);
}

QString exportName(const QString& stem, const QString& extension, int attempt) {
    if (attempt == 1) return QStringLiteral("%1-export.%2").arg(stem, extension);
    return QStringLiteral("%1-export-%2.%3").arg(stem).arg(attempt).arg(extension);
}

// Moves a finished file to the first free "-export" name without ever
// replacing a file: the name is claimed by the move itself, so two exports
// racing for it cannot both win.
std::expected<QString, FileError> publishExport(const QString& hidden, const QString& folder, const QString& stem,
                                                const QString& extension) {
    const QDir directory(folder);
    for (int attempt = 1; attempt < std::numeric_limits<int>::max(); ++attempt) {
        const QString path = directory.filePath(exportName(stem, extension, attempt));
        auto moved = NoReplaceMove::move(hidden, path);
        if (moved) return path;
        if (moved.error().kind() != FileError::Kind::targetExists) return std::unexpected(moved.error());
    }
    return std::unexpected(FileError::noFreeName(directory.filePath(exportName(stem, extension, 1))));
}

// Writes into a hidden file in `folder`, then publishes it under its
// "-export" name. On any failure nothing is left behind.
std::expected<QString, EditorError> write(const StillWriter::Encode& encode, const QString& folder, const QString& stem,
                                          PhotoFormat format) {
    const QString extension = fileExtension(format);
    const StillWriter::Target target{
        folder, QStringLiteral(".export-XXXXXX.%1.part").arg(extension),
        [&](const QString& hidden) { return publishExport(hidden, folder, stem, extension); }};
    auto written = StillWriter::write(target, encode);
    if (!written)
        return std::unexpected(EditorError::writeFailed(written.error().errorDescription(), EditorError::Subject::photo));
    return *written;
}

// The source's own bytes, as they are, into the open hidden file.
StillWriter::Encode copyOf(const QString& path) {
    return [path](QIODevice& out) -> StillWriter::Encoded {
        const auto failed = [](const QString& detail) { return std::unexpected(StillWriteError::encodingFailed(detail)); };
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly)) return failed(source.errorString());
        QByteArray chunk(qsizetype{1} << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 read = source.read(chunk.data(), chunk.size());
            if (read < 0) return failed(source.errorString());
            if (read == 0) return {};
            if (out.write(chunk.constData(), read) != read) return failed(out.errorString());
        }
    };
}

bool heifName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("heic") || suffix == QLatin1String("heif");
}

// A HEIF photo written as JPEG with nothing about its picture changed (the
// default recipe, no size limit it exceeds): its decoder's planes, when they
// already are what a JPEG stores, go into the JPEG as they are, without a
// round trip through RGB. None otherwise, and for a file that does not
// decode: the general path reads it, and says why it cannot.
std::optional<HeifReader::Planes> jpegReadyPlanes(const QString& path, const BatchExport::Options& options,
                                                  const StillEncoders& encoders) {
    if (!encoders.jpegPlanes || options.adjustments != ImageAdjustments{} || !heifName(path) ||
        targetFor(options.format, path).format != PhotoFormat::jpeg)
        return std::nullopt;
    if (options.maxDimension) {
        const auto size = HeifReader::size(path);
        if (!size || *options.maxDimension < std::max(size->width(), size->height())) return std::nullopt;
    }
    auto planes = HeifReader::jpegPlanes(path);
    if (!planes) return std::nullopt;
    return std::move(*planes);
}

StillWriter::Encode planesEncoding(const PlanesEncoder& encoder, HeifReader::Planes planes) {
    return [&encoder, planes = std::move(planes)](QIODevice& out) -> StillWriter::Encoded {
        if (auto encoded = encoder(planes.view, out); !encoded)
            return std::unexpected(StillWriteError::encodingFailed(encoded.error().errorDescription()));
        return {};
    };
}

}  // namespace

struct BatchExport::Run {
    QPointer<BatchExport> owner;
    QList<GalleryItem> photos;
    Options options;
    StillEncoders encoders;
    qsizetype started = 0;  // photos sent to the pool
    qsizetype next = 0;     // photos published, in their order
    // What each photo sent gave, kept until the ones before it are published.
    std::vector<std::optional<std::expected<QString, EditorError>>> results;
    QStringList written;
    QStringList failures;
    bool finished = false;
    // Read by the conversions: a photo not begun when it is set is not exported.
    std::atomic<bool> cancelled = false;
    // Shared by the run's conversions; closed by a cancel.
    PicturePool pictures{BatchExportShare::kBudget};
    QPromise<QStringList> promise;
};

std::span<const BatchExport::Format> BatchExport::allFormats() { return kFormats; }

QString BatchExport::toRaw(Format format) {
    switch (format) {
    case Format::keep: return QStringLiteral("Keep");
    case Format::heif: return QStringLiteral("HEIF");
    case Format::jpeg: return QStringLiteral("JPEG");
    case Format::png: return QStringLiteral("PNG");
    }
    return QStringLiteral("Keep");
}

std::optional<PhotoFormat> BatchExport::photoFormat(Format format) {
    switch (format) {
    case Format::keep: return std::nullopt;
    case Format::heif: return PhotoFormat::heif;
    case Format::jpeg: return PhotoFormat::jpeg;
    case Format::png: return PhotoFormat::png;
    }
    return std::nullopt;
}

std::optional<BatchExport::Format> BatchExport::formatFromRaw(const QString& raw) {
    for (const Format format : kFormats)
        if (toRaw(format) == raw) return format;
    return std::nullopt;
}

BatchExport::BatchExport(QObject* parent) : BatchExport(StillEncoders::standard(), parent) {}

BatchExport::BatchExport(StillEncoders encoders, QObject* parent) : QObject(parent), encoders_(std::move(encoders)) {}

int BatchExport::photosAtOnce(const QString& path, Format format) {
    Options options;
    options.format = format;
    const std::size_t share = budgetShare(path, options);
    const std::size_t fit = share == 0 ? std::numeric_limits<std::size_t>::max() : BatchExportShare::kBudget / share;
    return static_cast<int>(std::clamp<std::size_t>(fit, 1, static_cast<std::size_t>(exportPool().maxThreadCount())));
}

std::expected<QString, EditorError> BatchExport::exportPhoto(const QString& path, const Options& options,
                                                             const StillEncoders& encoders) {
    QImage fresh;
    return exportPhoto(path, options, encoders, fresh);
}

std::expected<QString, EditorError> BatchExport::exportPhoto(const QString& path, const Options& options,
                                                             const StillEncoders& encoders, QImage& buffer) {
    const QString folder = options.destination ? *options.destination : CaptureFileNaming::outputDirectory();
    const QString stem = QFileInfo(path).completeBaseName();
    if (unchanged(path, options, PlainStill::read(path)))
        return write(copyOf(path), folder, stem, targetFor(options.format, path).format);
    if (auto planes = jpegReadyPlanes(path, options, encoders))
        return write(planesEncoding(encoders.jpegPlanes, std::move(*planes)), folder, stem, PhotoFormat::jpeg);

    auto source = PhotoReader::readUpright(path, buffer);
    if (!source) return std::unexpected(source.error());
    // Shared rather than copied while `source` lives; never written: the
    // recipe makes new pixels whenever it changes any.
    const cv::Mat pixels = Codecs::constMatView(*source);

    cv::Mat image = options.adjustments.apply(pixels);
    const int longer = std::max(image.cols, image.rows);
    if (options.maxDimension && !image.empty() && *options.maxDimension < longer) {
        const double scale = std::max(0.0, *options.maxDimension) / longer;
        const cv::Size size(static_cast<int>(std::lround(image.cols * scale)),
                            static_cast<int>(std::lround(image.rows * scale)));
        if (size.empty()) {
            image = cv::Mat();
        } else {
            cv::Mat scaled;
            cv::resize(image, scaled, size, 0, 0, cv::INTER_AREA);
            image = scaled;
        }
    }
    image = Looks::normalise(image);
    // The recipe's working buffers wait in this thread's scratch pool for a
    // next picture of their size; the encoder needs none of them, and the
    // run's budget counts only the picture.
    Imaging::ScratchPool::local().clear();
    if (image.empty()) return std::unexpected(
            EditorError::writeFailed(QStringLiteral("The exported image was empty."), EditorError::Subject::photo));

    const Target target = targetFor(options.format, path);
    if (target.opaque && source->hasAlphaChannel()) image = PhotoReader::overWhite(image);
    return write(encoders.encoding(target.format, image), folder, stem, target.format);
}

QFuture<QStringList> BatchExport::run(const QList<GalleryItem>& items, const Options& options) {
    assertMainThread();
    if (running_) return QtFuture::makeReadyFuture(QStringList());
    QList<GalleryItem> photos;
    for (const GalleryItem& item : items)
        if (!item.isVideo) photos.append(item);

    setRunning(true);
    setCompleted(0);
    setTotal(static_cast<int>(photos.size()));
    setSkipped(static_cast<int>(items.size() - photos.size()));
    setFailures({});
    if (photos.isEmpty()) {
        setRunning(false);
        return QtFuture::makeReadyFuture(QStringList());
    }

    // Decoders' planes (libheif's are a few megabytes each) would otherwise
    // land in each export thread's heap once the first large block is freed,
    // and stay there: after 40 HEICs on four threads some 250 MB did.
    FreeMemory::returnLargeBlocksWhenFreed();
    auto run = std::make_shared<Run>();
    run->owner = this;
    run->photos = std::move(photos);
    run->results.resize(static_cast<std::size_t>(run->photos.size()));
    run->options = options;
    run->encoders = encoders_;
    run->promise.start();
    QFuture<QStringList> future = run->promise.future();
    current_ = run;
    step(run);
    return future;
}

void BatchExport::cancel() {
    assertMainThread();
    const std::shared_ptr<Run> run = current_.lock();
    if (!run || run->finished) return;
    run->cancelled = true;
    run->pictures.close();
    // Photos done but waiting for an earlier one were never published: they go too.
    for (auto& result : run->results) {
        if (result && *result) QFile::remove(**result);
        result.reset();
    }
    finish(run);
}

void BatchExport::finish(const std::shared_ptr<Run>& run) {
    run->finished = true;
    if (run->owner) run->owner->setRunning(false);
    run->promise.addResult(run->written);
    run->promise.finish();
}

// Publishes, in the run's order, every result whose turn has come, then keeps
// the pool busy: photos are sent while fewer than twice the pool's threads
// are sent and not yet published (a slow photo holds back the publishing of
// those after it, not their conversion). Each result comes back to the main
// thread. The run holds its own state, so the exporter may go away in between.
void BatchExport::step(const std::shared_ptr<Run>& run) {
    if (run->finished) return;
    while (run->next < run->photos.size() && run->results[static_cast<std::size_t>(run->next)]) {
        const auto& result = *run->results[static_cast<std::size_t>(run->next)];
        const QString name = QFileInfo(run->photos.at(run->next).url).fileName();
        if (result) {
            run->written.append(*result);
        } else {
            run->failures.append(name + QStringLiteral(": ") + result.error().errorDescription());
            qCCritical(lcBatch, "Batch export failed for %s", qUtf8Printable(name));
        }
        run->results[static_cast<std::size_t>(run->next)].reset();
        ++run->next;
        if (BatchExport* owner = run->owner) {
            if (!result) owner->setFailures(run->failures);
            owner->setCompleted(static_cast<int>(run->next));
        }
    }
    if (run->next == run->photos.size()) {
        finish(run);
        return;
    }
    const qsizetype window = 2 * std::max(1, exportPool().maxThreadCount());
    while (run->started < run->photos.size() && run->started - run->next < window) {
        const qsizetype index = run->started++;
        send(run, index);
    }
}

void BatchExport::send(const std::shared_ptr<Run>& run, qsizetype index) {
    const QString path = run->photos.at(index).url;
    exportPool().start([run, path, index] {
        if (run->cancelled) return;
        const std::size_t share = budgetShare(path, run->options);
        std::optional<PicturePool::Lease> room;
        if (share > 0) {
            room = run->pictures.acquire(share);
            if (!room || run->cancelled) return;
        }
        QImage unleased;
        std::expected<QString, EditorError> result =
            exportPhoto(path, run->options, run->encoders, room ? room->buffer() : unleased);
        room.reset();
        // The file is written; a process already past its event loop takes no news.
        QCoreApplication* const app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [run, index, result] {
                if (run->finished) {
                    // Cancelled while it was being converted: it was never published.
                    if (result) QFile::remove(*result);
                    return;
                }
                run->results[static_cast<std::size_t>(index)] = result;
                step(run);
            },
            Qt::QueuedConnection);
    });
}

void BatchExport::setRunning(bool running) { setField(this, running_, running, &BatchExport::isRunningChanged); }

void BatchExport::setCompleted(int completed) { setField(this, completed_, completed, &BatchExport::completedChanged); }

void BatchExport::setTotal(int total) { setField(this, total_, total, &BatchExport::totalChanged); }

void BatchExport::setFailures(const QStringList& failures) {
    setField(this, failures_, failures, &BatchExport::failuresChanged);
}

void BatchExport::setSkipped(int skipped) { setField(this, skipped_, skipped, &BatchExport::skippedChanged); }
