/*
 * Holds a busy flag, the look and the geometry under one mutex, so threads can share them.
 */
#include "camera_ui/viewfinder/preview_in_flight.h"

// Testing and setting under one lock lets a single caller win. The winner must call finish(), or
// later calls keep returning false.
bool PreviewInFlight::tryBegin() {
    std::lock_guard lock(mutex_);
    if (busy_) return false;
    busy_ = true;
    return true;
}

void PreviewInFlight::finish() {
    std::lock_guard lock(mutex_);
    busy_ = false;
}

bool PreviewInFlight::isBusy() const {
    std::lock_guard lock(mutex_);
    return busy_;
}

void PreviewInFlight::store(const PreviewLook& look) {
    std::lock_guard lock(mutex_);
    look_ = look;
}

PreviewLook PreviewInFlight::snapshot() const {
    std::lock_guard lock(mutex_);
    return look_;
}

void PreviewInFlight::storeGeometry(const PreviewGeometry& geometry) {
    std::lock_guard lock(mutex_);
    geometry_ = geometry;
}

PreviewGeometry PreviewInFlight::geometry() const {
    std::lock_guard lock(mutex_);
    return geometry_;
}
