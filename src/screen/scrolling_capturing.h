#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <optional>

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
    // display, origin top-left) and must not be photographed: from now on each
    // frame is the taller part of the region above or below it. `begin`
    // forgets it.
    virtual void leaveOut(const QRectF& covered) = 0;
    // Our own panel shows where the desktop put it, unknown to us (a Wayland
    // client cannot place its windows); `look` draws it as it is now. Each
    // frame is searched for it until one shows it: that part, `margin`
    // points wider all round, is then left out as leaveOut leaves it out,
    // and the capture starts again from there. `begin` forgets it.
    virtual void leaveOutWhereShown(std::function<QImage()> look, qreal margin) = 0;
    // Stops sampling and keeps what was taken.
    virtual void stop() = 0;
    // Whether a part of the region is being left out of the frames.
    virtual bool leavesPartOut() const = 0;
    // Stops, and gives the stitched picture when anything was taken. When a
    // part below the frames was left out, the region is grabbed whole once
    // more (our panel should be gone by then) to end the picture with it.
    virtual std::optional<QImage> finish() = 0;
    // Stops, then forgets what was taken; the frame count stays.
    virtual void cancel() = 0;

    // The number of kept frames.
    virtual int frameCount() const = 0;
    // The stitch so far; a null image while there is none.
    virtual QImage stitchedImage() const = 0;
    // The display of the running (or last) capture; none before the first.
    virtual std::optional<uint32_t> displayID() const = 0;

Q_SIGNALS:
    void frameCountChanged(int frameCount);
    // A null image when the stitch is gone.
    void stitchedChanged(const QImage& stitched);
};
