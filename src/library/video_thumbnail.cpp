/*
 * Opens a movie, reading it again while its duration is not yet positive, and returns the first
 * frame the reader yields at the candidate times.
 */
#include "library/video_thumbnail.h"

#include "media/movies/movie_frame_reader.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <optional>

namespace VideoThumbnail {
namespace {

constexpr double kToleranceSeconds = 1.0;

}  // namespace

QList<double> frameTimes(double duration) {
    if (duration > 1) return {std::min(duration / 3, 0.5), 0.1, 0.0};
    return {0.0, duration * 0.5};
}

QImage generate(const QString& path, int attempt, const Sleeper& sleep, QSize box) {
    for (;; ++attempt) {
        auto reader = MovieFrameReader::open(path);
        const double duration = reader ? reader->durationSeconds() : 0.0;
        // A movie that fails to open also counts as duration 0 and is retried. Starting from
        // attempt 0, this waits after readings 0, 1 and 2; the fourth goes on regardless.
        if (duration <= 0 && attempt <= kLastRetryAttempt) {
            if (sleep) sleep(kRetryDelayMs);
            else QThread::msleep(kRetryDelayMs);
            continue;
        }
        if (!reader) return {};
        for (double time : frameTimes(duration)) {
            if (std::isnan(time) || time < 0) time = 0;
            if (auto frame = reader->frameAt(time, box, kToleranceSeconds)) return *frame;
        }
        return {};
    }
}

}  // namespace VideoThumbnail
