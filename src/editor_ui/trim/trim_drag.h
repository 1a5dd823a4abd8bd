#pragma once

#include <QPointF>

#include <optional>

// One drag of a trim handle, worked out from the time the handle had when
// the drag began and the pointer's whole movement since the press, so the
// handle follows the pointer without drift and going back to the press
// point restores its time. One usable width is the whole clip. The moved
// time stays within the clip, then at least kMinimumSpan from the other
// time: the span wins, so on a clip of kMinimumSpan or less a start may go
// below 0 and an end beyond the clip.
class TrimDrag {
public:
    enum class Handle { start, end };

    static constexpr double kMinimumSpan = 0.2;  // seconds
    static constexpr double kSlop = 1;           // movement before a drag begins

    // A pointer movement of the drag, `translation` from the press. Gives
    // the time to write to the dragged handle, or nothing when nothing is
    // to change (the pointer has not yet moved far enough, or the clip has
    // no length).
    std::optional<double> moved(Handle handle, QPointF translation, double duration, double usable, double start,
                                double end);
    // The button was let go: the next movement starts a new drag.
    void ended();

    // The pointer has moved far enough for this drag to move its handle.
    bool begun() const { return begun_; }

private:
    bool begun_ = false;
    std::optional<double> dragStart_;
    std::optional<double> dragEnd_;
};
