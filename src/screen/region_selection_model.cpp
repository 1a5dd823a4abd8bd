/*
 * Turns presses, drags and releases on one overlay into a rectangle and places the controls and
 * readouts around it. A press starts either a new rectangle, kept in origin_ and current_, or a
 * grip drag, kept in grip_, gripOrigin_ and gripRect_; drag updates whichever is under way and
 * release ends it. With an explicit confirmation the released rectangle stays in held_ until a
 * press on a bar button; otherwise release finishes at once. The caller acts on the Outcome
 * returned.
 */
#include "screen/region_selection_model.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kMinimumSide = 4;
constexpr QSizeF kBar{250, 38};
constexpr qreal kBarGap = 12;
constexpr qreal kBarMargin = 8;
constexpr qreal kGripSide = 18;

// The corners may come in any order: (50, 40) and (10, 90) give a 40 × 50 rectangle at (10, 40).
QRectF spanned(const QPointF& a, const QPointF& b) {
    return {QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QSizeF(std::abs(a.x() - b.x()), std::abs(a.y() - b.y()))};
}

// The part of a normalised rectangle inside the bounds. Unlike
// QRectF::intersected, a rectangle squeezed to a line, or pushed wholly
// outside, stays where it is (against the nearest edge) instead of becoming
// the null rectangle at the origin, which would throw the grips and the bar
// to the top-left corner of the screen.
QRectF cutTo(const QRectF& rect, const QRectF& bounds) {
    const QPointF topLeft(std::clamp(rect.left(), bounds.left(), bounds.right()),
                          std::clamp(rect.top(), bounds.top(), bounds.bottom()));
    const QPointF bottomRight(std::clamp(rect.right(), bounds.left(), bounds.right()),
                              std::clamp(rect.bottom(), bounds.top(), bounds.bottom()));
    return {topLeft, bottomRight};
}

}  // namespace

RegionSelectionModel::RegionSelectionModel(const QRectF& bounds, RegionPicking::Confirmation confirmation)
    : bounds_(bounds), confirmation_(std::move(confirmation)) {}

std::optional<QRectF> RegionSelectionModel::shownRect() const {
    if (held_) return held_;
    if (origin_ && current_) return spanned(*origin_, *current_);
    return std::nullopt;
}

RegionSelectionModel::Outcome RegionSelectionModel::press(const QPointF& point) {
    if (held_) {
        // The buttons are tested first because the bar can lie inside the selection, where a press
        // would otherwise start a move.
        const BarRects bars = barRects(*held_);
        if (bars.start.contains(point)) return Outcome::finished(*held_);
        if (bars.cancel.contains(point)) return Outcome::cancelled();
        if (bars.options.contains(point)) return Outcome::menu(bars.options.bottomLeft());
        std::optional<Grip> found;
        // On a rectangle with a side under 18 the squares overlap, and the first hit, a bottom
        // corner, wins.
        for (const auto& [grip, square] : handles(*held_)) {
            if (square.contains(point)) {
                found = grip;
                break;
            }
        }
        if (!found && held_->contains(point)) found = Grip::move;
        if (found) {
            grip_ = found;
            gripOrigin_ = point;
            gripRect_ = held_;
            return Outcome::nothing();
        }
        // Outside the selection, its grips and its buttons: start afresh.
        held_.reset();
    }
    // Both points start equal, so a press without a drag yields an empty rectangle.
    origin_ = point;
    current_ = point;
    return Outcome::nothing();
}

void RegionSelectionModel::drag(const QPointF& point) {
    if (grip_ && gripOrigin_ && gripRect_) {
        const qreal dx = point.x() - gripOrigin_->x();
        const qreal dy = point.y() - gripOrigin_->y();
        const qreal x = gripRect_->x(), y = gripRect_->y(), w = gripRect_->width(), h = gripRect_->height();
        QRectF moved;
        switch (*grip_) {
        // Moving past an edge shrinks the rectangle: 200 wide at x 900 in bounds ending at 1000
        // keeps 100.
        case Grip::move: moved = QRectF(x + dx, y + dy, w, h); break;
        // A corner dragged past its opposite gives a negative size, which normalized() below
        // flips: width 100 with dx 130 becomes 30 wide, starting at x + 100.
        case Grip::topLeft: moved = QRectF(x + dx, y + dy, w - dx, h - dy); break;
        case Grip::topRight: moved = QRectF(x, y + dy, w + dx, h - dy); break;
        case Grip::bottomLeft: moved = QRectF(x + dx, y, w - dx, h + dy); break;
        case Grip::bottomRight: moved = QRectF(x, y, w + dx, h + dy); break;
        }
        // Each step starts again from the rectangle the drag began with, so a
        // rectangle cut at an edge regains its size when brought back.
        held_ = cutTo(moved.normalized(), bounds_);
        return;
    }
    // After a press on a bar button origin_ is empty, so this draws nothing and release clears it.
    current_ = point;
    pointer_ = point;
}

RegionSelectionModel::Outcome RegionSelectionModel::release(const QPointF&) {
    if (grip_) {
        grip_.reset();
        gripOrigin_.reset();
        gripRect_.reset();
        return Outcome::nothing();
    }
    Outcome outcome;
    const std::optional<QRectF> drawn =
        origin_ && current_ ? std::optional(spanned(*origin_, *current_)) : std::nullopt;
    if (drawn && drawn->width() >= kMinimumSide && drawn->height() >= kMinimumSide) {
        if (confirmation_.isExplicit()) {
            held_ = drawn;
        } else {
            outcome = Outcome::finished(*drawn);
        }
    } else if (!held_) {
        // A click too small to be a rectangle cancels, also outside a held selection, since press
        // has emptied held_ by then. After a press on a bar button held_ is still set, so release
        // reports nothing more.
        outcome = Outcome::cancelled();
    }
    origin_.reset();
    current_.reset();
    return outcome;
}

RegionSelectionModel::BarRects RegionSelectionModel::barRects(const QRectF& held) const {
    qreal x = held.center().x() - kBar.width() / 2;
    x = std::max(x, bounds_.left() + kBarMargin);
    // The right margin is applied last and wins when the bounds are too narrow for both.
    x = std::min(x, bounds_.right() - kBar.width() - kBarMargin);
    qreal y;
    if (held.height() < 80) {
        y = held.bottom() + kBarGap;  // under the selection
        // With bounds ending at 1000, a selection from 920 to 980 would put the bar's bottom at
        // 1030, past 992, so the bar goes above, at 870.
        if (y + kBar.height() > bounds_.bottom() - kBarMargin) y = held.top() - kBarGap - kBar.height();
    } else {
        y = held.bottom() - 14 - kBar.height();  // inside, 14 above its bottom edge
    }
    const QRectF bar(QPointF(x, y), kBar);
    // From the bar's left edge, cancel spans 10 to 76, options 80 to 154 and start 154 to 240.
    return {bar, QRectF(bar.right() - 10 - 86, bar.top() + 7, 86, 24), QRectF(bar.left() + 10, bar.top() + 7, 66, 24),
            QRectF(bar.left() + 80, bar.top() + 7, 74, 24)};
}

std::vector<std::pair<RegionSelectionModel::Grip, QRectF>> RegionSelectionModel::handles(const QRectF& r) {
    // Centred on the corner, each square reaches 9 beyond the rectangle, so a grip can be caught
    // from outside.
    const auto square = [](qreal x, qreal y) { return QRectF(x - kGripSide / 2, y - kGripSide / 2, kGripSide, kGripSide); };
    return {{Grip::bottomLeft, square(r.left(), r.bottom())},
            {Grip::bottomRight, square(r.right(), r.bottom())},
            {Grip::topLeft, square(r.left(), r.top())},
            {Grip::topRight, square(r.right(), r.top())}};
}

QString RegionSelectionModel::sizeText(const QRectF& rect, qreal scale) {
    // Rounded after scaling: 100.4 points at 1.5 are 150.6, shown as 151.
    return QStringLiteral("%1 \u00D7 %2")
        .arg(static_cast<long long>(std::round(rect.width() * scale)))
        .arg(static_cast<long long>(std::round(rect.height() * scale)));
}

QString RegionSelectionModel::positionText(const QPointF& pointer) {
    return QStringLiteral("%1, %2")
        .arg(static_cast<long long>(std::trunc(pointer.x())))
        .arg(static_cast<long long>(std::trunc(pointer.y())));
}

QRectF RegionSelectionModel::sizeBox(const QRectF& rect, const QSizeF& textSize) const {
    const QSizeF box(textSize.width() + 16, textSize.height() + 8);
    qreal y = rect.bottom() + 6;
    // The box goes above when it would come within 4 of the bottom edge.
    if (y + box.height() > bounds_.bottom() - 4) y = rect.top() - 6 - box.height();
    return {QPointF(rect.left(), y), box};
}

QRectF RegionSelectionModel::positionBox(const QPointF& pointer, const QSizeF& textSize) const {
    const QSizeF box(textSize.width() + 16, textSize.height() + 8);
    qreal x = pointer.x() + 14;
    qreal y = pointer.y() + 14;
    // Each axis flips on its own. With a right edge of 1000, a pointer at 950 and text 60 wide,
    // the box would end at 1040, so it starts at 860 instead.
    if (x + box.width() > bounds_.right() - 4) x = pointer.x() - 14 - box.width();
    if (y + box.height() > bounds_.bottom() - 4) y = pointer.y() - 14 - box.height();
    return {QPointF(x, y), box};
}
