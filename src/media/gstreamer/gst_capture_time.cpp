/*
 * Places a sample on steady_clock by working out its age on the pipeline's clock and taking that
 * age off now; when a step yields nothing usable, the answer is now itself.
 */
#include "media/gstreamer/gst_capture_time.h"

#include "media/gstreamer/gst_handles.h"

namespace Gst {

namespace {

// A buffer older than this is not believed: its times are off, not its age.
constexpr GstClockTime kLongestAge = GST_SECOND;

}  // namespace

std::chrono::steady_clock::time_point captureTime(GstElement* pipeline, GstSample* sample) {
    const auto now = std::chrono::steady_clock::now();
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (!pipeline || !buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer)) return now;
    ObjectPtr<GstClock> clock(gst_element_get_clock(pipeline));
    if (!clock) return now;
    const GstClockTime running = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    const GstClockTime clockNow = gst_clock_get_time(clock.get());
    const GstClockTime base = gst_element_get_base_time(pipeline);
    if (!GST_CLOCK_TIME_IS_VALID(running) || clockNow < base || clockNow - base < running) return now;
    // With the clock at 10.50 s, a base time of 10.00 s and a running time of 0.47 s, the age is
    // 30 ms. The checks above keep these unsigned subtractions from wrapping.
    const GstClockTime age = clockNow - base - running;
    if (age > kLongestAge) return now;
    return now - std::chrono::nanoseconds(age);
}

}  // namespace Gst
