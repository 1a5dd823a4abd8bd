#pragma once

#include "screen/region_picking.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The state and rules of one region overlay, without widgets: drawing a
// rectangle, holding it with grips and a confirm bar, dragging the grips,
// cancelling, and where the bar, the grips and the readouts go. Points in the
// overlay's own coordinates, origin at its top-left corner, y downwards.
class RegionSelectionModel {
public:
    enum class Grip { move, topLeft, topRight, bottomLeft, bottomRight };

    // What a press, release or key asks of the overlay.
    struct Outcome {
        enum class Kind { none, finish, cancel, options };
        Kind kind = Kind::none;
        QRectF rect;     // finish: the chosen rectangle
        QPointF anchor;  // options: where the menu opens

        static Outcome nothing() { return {}; }
        static Outcome finished(const QRectF& rect) { return {Kind::finish, rect, {}}; }
        static Outcome cancelled() { return {Kind::cancel, {}, {}}; }
        static Outcome menu(const QPointF& at) { return {Kind::options, {}, at}; }
    };

    struct BarRects {
        QRectF bar, start, cancel, options;
    };

    RegionSelectionModel(const QRectF& bounds, RegionPicking::Confirmation confirmation);

    const QRectF& bounds() const { return bounds_; }
    const RegionPicking::Confirmation& confirmation() const { return confirmation_; }

    Outcome press(const QPointF& point);
    void drag(const QPointF& point);
    Outcome release(const QPointF& point);
    void hover(const QPointF& point) { pointer_ = point; }
    void leave() { pointer_.reset(); }
    Outcome escape() const { return Outcome::cancelled(); }

    const std::optional<QRectF>& held() const { return held_; }
    const std::optional<QPointF>& pointer() const { return pointer_; }
    std::optional<Grip> grip() const { return grip_; }
    // The rectangle to draw: the held one, else the one being drawn.
    std::optional<QRectF> shownRect() const;
    // Grips and the bar show only for a held rectangle in explicit mode.
    bool showsControls() const { return held_ && confirmation_.isExplicit(); }

    BarRects barRects(const QRectF& held) const;
    // The four corner squares in hit-test order: the bottom ones first.
    static std::vector<std::pair<Grip, QRectF>> handles(const QRectF& rect);

    // "W × H" in pixels at the scale.
    static QString sizeText(const QRectF& rect, qreal scale);
    // "X, Y" from the top-left corner.
    static QString positionText(const QPointF& pointer);
    // Where a readout box of that text size goes: below the selection, else
    // above it; beside the pointer, flipped to stay inside.
    QRectF sizeBox(const QRectF& rect, const QSizeF& textSize) const;
    QRectF positionBox(const QPointF& pointer, const QSizeF& textSize) const;

private:
    QRectF bounds_;
    RegionPicking::Confirmation confirmation_;
    std::optional<QRectF> held_;
    std::optional<Grip> grip_;
    std::optional<QPointF> gripOrigin_;
    std::optional<QRectF> gripRect_;
    std::optional<QPointF> origin_;
    std::optional<QPointF> current_;
    std::optional<QPointF> pointer_;
};
