#pragma once

#include "platform/thread_handoff.h"

#include <opencv2/core/utility.hpp>

namespace Imaging {

// cv::parallel_for_ over `range`, slices of `body` on OpenCV's workers, with
// the hand-offs shown to ThreadSanitizer: the slices see what the caller
// wrote before the loop, and the caller sees what every slice wrote once the
// loop returns. The workers are ordered by OpenCV's thread pool, which it
// cannot see into. The slices are not ordered with one another.
template <typename Body>
void parallelRows(const cv::Range& range, Body&& body, double stripes = -1.) {
    struct {
        char begun;
        char ended;
    } const tokens{};
    ThreadHandoff::release(&tokens.begun);
    cv::parallel_for_(
        range,
        [&](const cv::Range& rows) {
            ThreadHandoff::acquire(&tokens.begun);
            body(rows);
            ThreadHandoff::release(&tokens.ended);
        },
        stripes);
    ThreadHandoff::acquire(&tokens.ended);
}

}  // namespace Imaging
