#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

// A still frame out of a movie for the thumbnail cache. Copes with a movie
// still being finished, whose duration reads 0: it is read again three times,
// 0.35 s apart. Blocks its thread while it works and waits.
namespace VideoThumbnail {

// Waits the given milliseconds; tests pass one that does not sleep.
using Sleeper = std::function<void(int milliseconds)>;

constexpr int kRetryDelayMs = 350;
constexpr int kLastRetryAttempt = 2;

// The times, in seconds, at which a frame is tried in order, for a movie of
// `duration` seconds: beyond 1 s the smaller of a third and 0.5, then 0.1,
// then 0; otherwise 0, then half the duration.
QList<double> frameTimes(double duration);

// The largest frame generate() gives unless told a smaller box.
inline constexpr QSize kLargestFrame{2560, 2560};

// The first frame that can be had at those times, fitted into `box`, or a
// null image. `attempt` counts earlier readings (callers pass 0).
QImage generate(const QString& path, int attempt = 0, const Sleeper& sleep = {}, QSize box = kLargestFrame);

}  // namespace VideoThumbnail
