#pragma once

#include <gst/gst.h>

#include <chrono>

namespace Gst {

// When the first sample (or the picture) of `buffer` was captured, on the
// monotonic clock: now, less how long ago the pipeline's clock says it was
// taken. Sound and pictures come through different pipelines with different
// clocks and latencies; stamping both this way puts them on one timeline.
// Falls back to now when the pipeline has no clock or the buffer no time.
std::chrono::steady_clock::time_point captureTime(GstElement* pipeline, GstSample* sample);

}  // namespace Gst
