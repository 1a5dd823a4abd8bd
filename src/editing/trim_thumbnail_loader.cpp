#include "editing/trim_thumbnail_loader.h"

#include "core/when_ready.h"
#include "media/movies/movie_frame_reader.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThreadPool>

namespace {

// One load at a time: a strip shows one clip, and a cancelled load gives
// way to the next one between two frames. A load still running when the
// application object goes is waited for then, while the decoding libraries
// it calls are still there.
QThreadPool& stripPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setObjectName(QStringLiteral("orlune.editing.strip"));
        pool.setMaxThreadCount(1);
        qAddPostRoutine([] {
            stripPool().clear();
            stripPool().waitForDone();
        });
        return true;
    }();
    (void)configured;
    return pool;
}

}  // namespace

TrimThumbnailLoader::TrimThumbnailLoader(QObject* parent) : QObject(parent) {}

TrimThumbnailLoader::~TrimThumbnailLoader() { cancel(); }

void TrimThumbnailLoader::cancel() {
    if (cancelled_) cancelled_->store(true);
    cancelled_.reset();
    ++generation_;
}

std::uint64_t TrimThumbnailLoader::load(const QString& path) {
    cancel();
    const std::uint64_t generation = generation_;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    cancelled_ = cancelled;
    auto promise = std::make_shared<QPromise<std::vector<QImage>>>();
    promise->start();
    QFuture<std::vector<QImage>> future = promise->future();
    stripPool().start([promise, path, cancelled] {
        promise->addResult(frames(path, [cancelled] { return cancelled->load(); }));
        promise->finish();
    });
    whenReady(future, this, [this, path, generation, cancelled](const std::vector<QImage>& made) {
        // A load that was cancelled or overtaken keeps its frames to itself.
        if (cancelled->load() || generation != generation_) return;
        cancelled_.reset();
        Q_EMIT loaded(path, generation, made);
    });
    return generation;
}

std::vector<QImage> TrimThumbnailLoader::frames(const QString& path, const std::function<bool()>& cancelled) {
    std::vector<QImage> made;
    auto reader = MovieFrameReader::open(path);
    if (!reader) return made;
    const double seconds = reader->durationSeconds();
    if (!(seconds > 0)) return made;
    made.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        if (cancelled && cancelled()) break;
        auto frame = reader->frameShownAt(seconds * i / kCount, QSize(kSide, kSide));
        if (frame && !frame->isNull()) made.push_back(std::move(*frame));
    }
    return made;
}
