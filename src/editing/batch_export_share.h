#pragma once

#include <QSize>

#include <cstddef>

// How much memory one photo of a batch export holds at its peak, so a run
// knows how many photos fit its budget at once. Sized by the photo's pixels:
// a 1080p photo takes a sixth of what a 12 MP one does.
namespace BatchExportShare {

// The memory of the photos a run converts at once stays within about this
// many bytes, whatever the number of processors: a photo waits for room
// before it is read. Two 12 MP photos read by Qt fit.
inline constexpr std::size_t kBudget = std::size_t{100} << 20;

struct Photo {
    QSize size;               // its pixels as its header gives them; invalid: unknown, taken as 12 MP
    bool heifSource = false;  // decoded by libheif
    bool heifWritten = false;  // encoded by libheif and x265
};

// The bytes `photo` holds while it is converted: at most its decoding or its
// encoding, whichever holds more.
std::size_t bytes(const Photo& photo);

// How many photos like `photo` fit the budget at once; at least one, as a
// photo larger than the whole budget goes alone.
int withinBudget(const Photo& photo);

}  // namespace BatchExportShare
