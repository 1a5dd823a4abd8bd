#pragma once

#include "platform/system/thread_handoff.h"

#include <opencv2/core/utility.hpp>

namespace Imaging {

// cv::parallel_for_ over `range`, slices of `body` on OpenCV's workers, with
// the hand-offs shown to ThreadSanitizer: the slices see what the caller
// wrote before the loop, and the caller sees what every slice wrote once the
// loop returns. The workers are ordered by OpenCV's thread pool, which it
// cannot see into. The slices are not ordered with one another.
template <typename Body>
void parallelRows(const cv::Range& range, const Body& body, double stripes = -1.) {
    // Passed by reference, so nothing of the loop is written after the release.
    class Slices final : public cv::ParallelLoopBody {
    public:
        explicit Slices(const Body& body) : body_(body) {}
        void operator()(const cv::Range& rows) const override {
            ThreadHandoff::acquire(&begun);
            body_(rows);
            ThreadHandoff::release(&ended);
        }
        const char begun = 0;
        const char ended = 0;

    private:
        const Body& body_;
    };
    const Slices slices(body);
    ThreadHandoff::release(&slices.begun);
    cv::parallel_for_(range, slices, stripes);
    ThreadHandoff::acquire(&slices.ended);
}

}  // namespace Imaging
