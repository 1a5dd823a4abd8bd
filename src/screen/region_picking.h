#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// What the screenshot engine, the scrolling capture and the screen tab need of
// a region picker: one pick at a time, ending in exactly one completion once
// its overlays have left the screen.
class RegionPicking {
public:
    // The chosen rectangle, in points of its display with the origin at the
    // display's top-left corner; the display's number; and the frozen still
    // of that whole display at its pixel size, when the pick was frozen and
    // the still could be had.
    struct Selection {
        QRectF rect;
        uint32_t displayID = 0;
        std::optional<QImage> still;
    };

    // How a pick ends: on the release of a rectangle of at least 4 × 4
    // points, or by a verb button ("Start", "Record") after adjusting it.
    class Confirmation {
    public:
        static Confirmation onRelease() { return Confirmation({}); }
        static Confirmation explicitVerb(QString verb) { return Confirmation(std::move(verb)); }

        bool isExplicit() const { return !verb_.isEmpty(); }
        const QString& verb() const { return verb_; }

        friend bool operator==(const Confirmation&, const Confirmation&) = default;

    private:
        explicit Confirmation(QString verb) : verb_(std::move(verb)) {}
        QString verb_;
    };

    using Completion = std::function<void(std::optional<Selection>)>;

    virtual ~RegionPicking() = default;

    // Returns at once. `frozen` shows stills of the screens instead of the
    // live screen. The completion gets the selection, or none when the user
    // cancelled; a pick while another is under way is ignored and its
    // completion never called.
    virtual void pick(bool frozen, const Confirmation& confirm, Completion completion) = 0;
};
