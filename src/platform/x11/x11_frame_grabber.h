#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class X11Connection;

// Grabs the same rectangle of the screen, or one window, picture after
// picture, as a recording needs: over a connection of its own, into a small
// pool of images shared with the X server (MIT-SHM; plain memory and
// xcb_get_image where the server cannot share), so a grab costs the server's
// copy and no copy of ours. A picture keeps its image out of the pool for as
// long as any copy of its `pixels` lives; a grab waits for a free image.
// The pointer is drawn in from the XFixes cursor image when asked.
//
// grab() from one thread at a time; cancel() from any.
class X11FrameGrabber {
public:
    struct Target {
        std::optional<uint32_t> window;  // set: this window, from its top-left corner
        QRect area;                      // else this rectangle of the root window, in pixels
        QSize size;                      // the pixels of every picture
        bool drawsPointer = true;
    };

    // One picture: 4 bytes a pixel in the server's BGRX order.
    struct Frame {
        std::shared_ptr<std::uint8_t> pixels;  // back to the pool when the last copy goes
        int stride = 0;
        QSize size;
        std::size_t bytes() const { return std::size_t(stride) * std::size_t(size.height()); }
    };

    struct Error {
        enum class Kind {
            windowGone,      // the recorded window was destroyed
            connectionLost,  // the X server went away, or could not be reached
            refused,         // this picture could not be had (an unmapped window); the next may
            cancelled,       // cancel() was called
        };
        Kind kind;
        QString message;
    };

    // Connects to $DISPLAY (or `display`) and readies `images` images. The
    // error's message is a sentence.
    static std::expected<std::unique_ptr<X11FrameGrabber>, Error> open(const Target& target, int images,
                                                                      const QByteArray& display = {});
    ~X11FrameGrabber();
    X11FrameGrabber(const X11FrameGrabber&) = delete;
    X11FrameGrabber& operator=(const X11FrameGrabber&) = delete;

    // Waits for a free image, then grabs into it; `justBefore` runs between
    // the two, where the picture's time is best read.
    std::expected<Frame, Error> grab(const std::function<void()>& justBefore = {});
    // Ends a wait for a free image, and every later grab, with `cancelled`.
    void cancel();

    bool sharesMemory() const;

    class Pool;

private:
    X11FrameGrabber(std::shared_ptr<X11Connection> connection, const Target& target, std::shared_ptr<Pool> pool,
                    bool pointer);
    std::optional<Error> fetch(std::uint8_t* into, std::size_t image);
    void drawPointer(std::uint8_t* pixels, int stride);

    std::shared_ptr<X11Connection> connection_;
    Target target_;
    std::shared_ptr<Pool> pool_;
    bool pointer_;  // the XFixes cursor image can be had
};
