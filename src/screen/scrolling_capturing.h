#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <optional>

// What the capture's panel tells the user about the frames.
enum class ScrollHint {
    none,
    // Frames stopped continuing the stitch: the page jumped too far between
    // two samples, or changed otherwise.
    scrollSlower,
};

// How our panel looks, to be found in a frame: `part`, a piece of it that
// does not change while the capture runs, and where the whole panel lies
// relative to that piece's top-left corner, in the piece's pixels.
struct PanelLook {
    QImage part;
    QRect panel;
};

// The scrolling capture as the screenshot engine and its bar drive it:
// samples a region while the user scrolls, and stitches the samples into one
// tall picture, publishing the number of kept frames and the stitch so far.
// Main thread.
class ScrollingCapturing : public QObject {
    Q_OBJECT
    Q_PROPERTY(int frameCount READ frameCount NOTIFY frameCountChanged)
    // A null image while there is no stitch.
    Q_PROPERTY(QImage stitched READ stitchedImage NOTIFY stitchedChanged)

public:
    using QObject::QObject;

    // Starts sampling the region (points of its display, origin top-left).
    virtual void begin(const QRectF& region, uint32_t displayID) = 0;
    // Our own panel lies over this part of the region (points of the same
    // display, origin top-left) from now on and must not be photographed:
    // frames are matched beside it, and its place in the picture is filled
    // from frames that saw that part of the page uncovered. `begin` forgets it.
    virtual void leaveOut(const QRectF& covered) = 0;
    // Our own panel shows where the desktop put it, unknown to us (a Wayland
    // client cannot place its windows); `look` draws it as it is now. Each
    // frame is searched for it until one shows it: the panel, `margin` points
    // wider all round, is then left out as leaveOut leaves it out, from that
    // frame on. `begin` forgets it.
    virtual void leaveOutWhereShown(std::function<PanelLook()> look, qreal margin) = 0;
    // Stops sampling and keeps what was taken.
    virtual void stop() = 0;
    // Whether our panel stands inside the region and is left out of the frames.
    virtual bool leavesPartOut() const = 0;
    // Stops, and gives the stitched picture when anything was taken. When our
    // panel stood inside the region, the region is grabbed whole once more
    // (the panel should be gone by then) to end the picture with it; the
    // picture never holds a pixel of the panel.
    virtual std::optional<QImage> finish() = 0;
    // Stops, then forgets what was taken; the frame count stays.
    virtual void cancel() = 0;

    // The number of kept frames.
    virtual int frameCount() const = 0;
    // The stitch so far; a null image while there is none.
    virtual QImage stitchedImage() const = 0;
    // What the panel should tell the user now.
    virtual ScrollHint hint() const = 0;
    // The display of the running (or last) capture; none before the first.
    virtual std::optional<uint32_t> displayID() const = 0;

Q_SIGNALS:
    void frameCountChanged(int frameCount);
    // A null image when the stitch is gone.
    void stitchedChanged(const QImage& stitched);
    void hintChanged(ScrollHint hint);
};
