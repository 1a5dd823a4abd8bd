#pragma once

#include "core/editor_error.h"
#include "core/gallery_item.h"
#include "core/photo_format.h"
#include "editing/image_adjustments.h"
#include "looks/still_encoders.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>
#include <optional>
#include <span>

// Turns gallery captures into new picture files: photos only, each read
// upright from its file, run through an edit recipe, optionally scaled down,
// and written in a chosen format under a new "-export" name that never
// replaces a file. A photo the run would not change (the default recipe, no
// size limit it exceeds, a plain file of the format written: PlainStill) is
// copied as it is, the same picture without a second loss; an unchanged
// HEIF photo written as JPEG goes from its decoder's YCbCr planes into the
// JPEG without a round trip through RGB. Videos are
// counted and skipped. Main thread only; the conversions run on the pool
// "orlune.editing.export", as many photos at once as there are processors (at
// most four) while their shares of memory, sized by their pixels
// (BatchExportShare), fit in the run's budget of about 100 MB, and are
// published in the order chosen.
class BatchExport final : public QObject {
    Q_OBJECT

public:
    struct Options {
        enum class Format { keep, heif, jpeg, png };

        ImageAdjustments adjustments;
        Format format = Format::keep;
        std::optional<double> maxDimension;  // the largest longer side in pixels; none: no limit
        std::optional<QString> destination;  // the folder; none: the capture folder

        friend bool operator==(const Options&, const Options&) = default;
    };
    using Format = Options::Format;

    // Every format in order, and their raw values "Keep", "HEIF", "JPEG", "PNG".
    static std::span<const Format> allFormats();
    static QString toRaw(Format format);
    static std::optional<Format> formatFromRaw(const QString& raw);
    // The photo format a choice writes; none for keep, which writes HEIF
    // sources as HEIF and every other photo as JPEG.
    static std::optional<PhotoFormat> photoFormat(Format format);

    explicit BatchExport(QObject* parent = nullptr);
    // `encoders`: the camera's (StillEncoders::standard()) unless a test hands in its own.
    explicit BatchExport(StillEncoders encoders, QObject* parent = nullptr);

    bool isRunning() const { return running_; }
    // Photos of the current or last run that are finished, written or failed.
    int completed() const { return completed_; }
    // Photos in the current or last run.
    int total() const { return total_; }
    // One line per photo that failed: "<file name>: <description>".
    const QStringList& failures() const { return failures_; }
    // Videos among the items of the current or last run.
    int skipped() const { return skipped_; }
    // completed ÷ total, 0 when there is nothing to do.
    double progress() const { return total_ == 0 ? 0.0 : double(completed_) / double(total_); }

    // Exports the photos among `items` in their order and finishes, on the
    // main thread, with the files written in that order. A run started while
    // one runs finishes at once with nothing and changes nothing. A run
    // outlives this object: the rest of its photos are still written when
    // the exporter goes away.
    QFuture<QStringList> run(const QList<GalleryItem>& items, const Options& options);
    // Stops the current run at once: it finishes now with the files published
    // so far, photos not yet begun are not exported, and those being
    // converted are removed when they are done. Nothing when none runs.
    void cancel();

    // How many photos like the one at `path` a run converts at once: as many
    // as its threads and its pool of pictures allow. For benchmarks, which
    // run their reference tools as many at once.
    static int photosAtOnce(const QString& path, Format format);

    // One photo, synchronously on the calling thread: the path written. An
    // unchanged photo's bytes are copied, without `encoders`.
    static std::expected<QString, EditorError> exportPhoto(const QString& path, const Options& options,
                                                           const StillEncoders& encoders);
    // The same, decoded into `buffer`'s memory when it fits (PhotoReader::readUpright).
    static std::expected<QString, EditorError> exportPhoto(const QString& path, const Options& options,
                                                           const StillEncoders& encoders, QImage& buffer);

Q_SIGNALS:
    void isRunningChanged(bool running);
    void completedChanged(int completed);
    void totalChanged(int total);
    void failuresChanged(const QStringList& failures);
    void skippedChanged(int skipped);

private:
    struct Run;
    static void step(const std::shared_ptr<Run>& run);
    static void send(const std::shared_ptr<Run>& run, qsizetype index);
    static void finish(const std::shared_ptr<Run>& run);
    void setRunning(bool running);
    void setCompleted(int completed);
    void setTotal(int total);
    void setFailures(const QStringList& failures);
    void setSkipped(int skipped);

    StillEncoders encoders_;
    std::weak_ptr<Run> current_;
    bool running_ = false;
    int completed_ = 0;
    int total_ = 0;
    QStringList failures_;
    int skipped_ = 0;
};
