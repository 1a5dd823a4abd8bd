/*
 * Records pictures of a window or of a root rectangle into a fixed set of reusable images. open()
 * checks the target and its depth, probes MIT-SHM and XFixes and builds the pool. Each grab()
 * takes an image index, lets fetch() fill that image and drawPointer() blend the cursor over it,
 * and hands it out as a Frame whose deleter gives the index back. An index is thus either in the
 * pool's free list or out with one grab or picture, which keeps two pictures from sharing memory.
 */
#include "platform/x11/x11_frame_grabber.h"

#include "platform/x11/x11_connection.h"

#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Error codes of the core protocol.
constexpr uint8_t kBadWindow = 3;
constexpr uint8_t kBadDrawable = 9;

// One picture's memory: a System V segment the X server writes into, or,
// where the server cannot share memory, plain memory a reply is copied into.
class Image {
public:
    // When attach() fails at any step, segment_ stays 0 and the heap takes over. data() then
    // points at `size` bytes in both cases, and segment() tells which kind they are.
    Image(std::shared_ptr<X11Connection> connection, std::size_t size, bool share)
        : connection_(std::move(connection)) {
        if (share) attach(size);
        if (!segment_) {
            heap_.resize(size);
            data_ = heap_.data();
        }
    }
    ~Image() {
        if (!segment_) return;
        xcb_connection_t* c = connection_->get();
        xcb_shm_detach(c, segment_);
        // xcb only buffers the detach. Without the flush the server could keep the segment
        // attached until something else is sent or the connection closes.
        xcb_flush(c);
        shmdt(data_);
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Const, yet the bytes are writable: the pool hands out const images and fetch() writes
    // through this pointer.
    std::uint8_t* data() const { return data_; }
    xcb_shm_seg_t segment() const { return segment_; }

private:
    void attach(std::size_t size) {
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0) return;
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return;
        }
        xcb_connection_t* c = connection_->get();
        const xcb_shm_seg_t segment = xcb_generate_id(c);
        // The check waits for the server's answer, so the server has attached or refused before
        // the id is marked for removal. Attaching to a segment already marked does not work on
        // every system.
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(c, xcb_shm_attach_checked(c, segment, uint32_t(id), 0)));
        // Marked for removal at once: the segment then lives exactly as long
        // as it stays attached, to us or to the server, whatever ends us.
        shmctl(id, IPC_RMID, nullptr);
        // A broken connection also yields a null error, so the absence of an error alone does not
        // prove the attach.
        if (error || xcb_connection_has_error(c)) {
            shmdt(address);
            return;
        }
        segment_ = segment;
        data_ = static_cast<std::uint8_t*>(address);
    }

    std::shared_ptr<X11Connection> connection_;  // outlives the detach
    // 0 means the picture lives in heap_.
    xcb_shm_seg_t segment_ = 0;
    std::uint8_t* data_ = nullptr;
    std::vector<std::uint8_t> heap_;
};

X11FrameGrabber::Error failure(X11FrameGrabber::Error::Kind kind, QString message) {
    return X11FrameGrabber::Error{kind, std::move(message)};
}

// Premultiplied ARGB over 4-byte BGRX pixels.
void blend(const uint32_t* cursor, int cursorWidth, int cursorHeight, int left, int top, std::uint8_t* pixels,
           int stride, QSize size) {
    // Clips the cursor to the picture; one lying wholly outside leaves both loops empty. A cursor
    // 24 pixels wide at left -5 gives x0 = 0 and x1 = 19, and each of its rows is then read from
    // column 5.
    const int x0 = std::max(0, left);
    const int y0 = std::max(0, top);
    const int x1 = std::min(size.width(), left + cursorWidth);
    const int y1 = std::min(size.height(), top + cursorHeight);
    for (int y = y0; y < y1; ++y) {
        const uint32_t* from = cursor + std::size_t(y - top) * std::size_t(cursorWidth) + (x0 - left);
        auto* to = reinterpret_cast<uint32_t*>(pixels + std::size_t(y) * std::size_t(stride)) + x0;
        for (int x = x0; x < x1; ++x, ++from, ++to) {
            const uint32_t source = *from;
            const uint32_t alpha = source >> 24;
            if (alpha == 0) continue;
            const uint32_t under = *to;
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t s = (source >> shift) & 0xff;
                const uint32_t d = (under >> shift) & 0xff;
                // The source is already multiplied by its alpha, so only the pixel below is
                // scaled, with 127 added to round the division. Alpha 128 and s = 128 over d = 200
                // give 128 + (200 * 127 + 127) / 255 = 228. The clamp keeps a colour larger than
                // its alpha from carrying into the next channel.
                out |= std::min<uint32_t>(255, s + (d * (255 - alpha) + 127) / 255) << shift;
            }
            *to = out | (under & 0xff000000u);
        }
    }
}

}  // namespace

// The images and who may take one. Each picture holds the pool, so the
// images (and through them the connection) last until the last picture goes.
class X11FrameGrabber::Pool {
public:
    // All images are made here and all start out free. The count never changes later, so a grab
    // allocates no picture memory of its own in the pool.
    Pool(const std::shared_ptr<X11Connection>& connection, int count, std::size_t size, bool share) {
        for (int i = 0; i < count; ++i) {
            images_.push_back(std::make_unique<Image>(connection, size, share));
            free_.push_back(std::size_t(i));
        }
    }

    // Needs no lock, as images_ does not change after the constructor.
    const Image& image(std::size_t index) const { return *images_[index]; }
    // Judged by the first image alone. Each image falls back to the heap by itself, so fetch()
    // asks the image it is about to fill instead.
    bool shared() const { return !images_.empty() && images_.front()->segment() != 0; }

    // Blocks until an index is free or the pool is cancelled. The flag is looked at first on
    // waking, so after cancel() nothing is handed out even if images are free. The index given
    // back last is used first.
    std::optional<std::size_t> take() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this] { return cancelled_ || !free_.empty(); });
        if (cancelled_) return std::nullopt;
        const std::size_t index = free_.back();
        free_.pop_back();
        return index;
    }

    void give(std::size_t index) {
        {
            std::lock_guard lock(mutex_);
            free_.push_back(index);
        }
        // Notified after the lock is dropped, so a woken thread does not run straight into a held
        // mutex.
        freed_.notify_all();
    }

    // Nothing resets the flag, so one call ends take() for good. give() goes on working, and
    // pictures still out can come back.
    void cancel() {
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        freed_.notify_all();
    }

private:
    std::vector<std::unique_ptr<Image>> images_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::size_t> free_;  // guarded by mutex_
    bool cancelled_ = false;         // guarded by mutex_
};

std::expected<std::unique_ptr<X11FrameGrabber>, X11FrameGrabber::Error> X11FrameGrabber::open(
    const Target& target, int images, const QByteArray& display) {
    if (target.size.width() <= 0 || target.size.height() <= 0)
        return std::unexpected(Error{Error::Kind::refused, QStringLiteral("There is nothing to record.")});
    auto opened = X11Connection::open(display);
    if (!opened) return std::unexpected(Error{Error::Kind::connectionLost, opened.error().detail()});
    // Shared from here on, because every Image needs the connection for its detach and may outlive
    // the grabber.
    std::shared_ptr<X11Connection> connection = std::move(*opened);
    xcb_connection_t* c = connection->get();

    // The root's depth holds for a rectangle of the screen. A window can have its own, such as 32
    // bits on a 24-bit root, so it replaces this one below.
    uint8_t depth = connection->screen().root_depth;
    if (target.window) {
        const XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, *target.window), nullptr));
        if (!geometry)
            return std::unexpected(Error{Error::Kind::windowGone, QStringLiteral("The recorded window was closed.")});
        depth = geometry->depth;
    }
    // 24- and 32-bit pictures are 4 bytes a pixel in ZPixmap.
    if (depth != 24 && depth != 32)
        return std::unexpected(
            Error{Error::Kind::refused, QStringLiteral("A %1-bit screen cannot be recorded.").arg(depth)});

    bool share = false;
    if (const auto* shm = xcb_get_extension_data(c, &xcb_shm_id); shm && shm->present) {
        const XcbReply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
        // Any answer will do. Whether memory can really be shared, which it cannot with a server
        // on another machine, shows only when an Image attaches.
        share = version != nullptr;
    }
    bool pointer = false;
    if (target.drawsPointer) {
        if (const auto* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id); xfixes && xfixes->present) {
            // XFixes answers nothing before its version is asked.
            const XcbReply<xcb_xfixes_query_version_reply_t> version(
                xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
            pointer = version && version->major_version >= 1;
        }
    }
    // Widened before multiplying, so the product is not computed in int. A 1920 by 1080 picture
    // takes 1920 * 4 * 1080 = 8294400 bytes.
    const std::size_t size = std::size_t(target.size.width()) * 4 * std::size_t(target.size.height());
    // At least one image, since with none take() would wait until cancelled.
    auto pool = std::make_shared<Pool>(connection, std::max(1, images), size, share);
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<X11FrameGrabber>(new X11FrameGrabber(std::move(connection), target, std::move(pool), pointer));
}

X11FrameGrabber::X11FrameGrabber(std::shared_ptr<X11Connection> connection, const Target& target,
                                 std::shared_ptr<Pool> pool, bool pointer)
    : connection_(std::move(connection)), target_(target), pool_(std::move(pool)), pointer_(pointer) {}

// Ends waits but frees no picture: Frames still out hold the pool through their deleters and stay
// readable after the grabber is gone.
X11FrameGrabber::~X11FrameGrabber() { pool_->cancel(); }

bool X11FrameGrabber::sharesMemory() const { return pool_->shared(); }

void X11FrameGrabber::cancel() { pool_->cancel(); }

std::expected<X11FrameGrabber::Frame, X11FrameGrabber::Error> X11FrameGrabber::grab(
    const std::function<void()>& justBefore) {
    const auto index = pool_->take();
    if (!index) return std::unexpected(failure(Error::Kind::cancelled, QStringLiteral("The recording was stopped.")));
    if (justBefore) justBefore();
    std::uint8_t* data = pool_->image(*index).data();
    // No Frame exists yet to return the index, so a failure has to do it here. Otherwise each
    // failed grab would shrink the pool until take() waited forever.
    if (auto error = fetch(data, *index)) {
        pool_->give(*index);
        return std::unexpected(std::move(*error));
    }
    Frame frame;
    // The deleter frees no memory, it only gives the index back. It captures the pool and not the
    // grabber, so it works in whatever order the two go.
    frame.pixels = std::shared_ptr<std::uint8_t>(data, [pool = pool_, index = *index](std::uint8_t*) { pool->give(index); });
    frame.stride = target_.size.width() * 4;
    frame.size = target_.size;
    return frame;
}

std::optional<X11FrameGrabber::Error> X11FrameGrabber::fetch(std::uint8_t* into, std::size_t index) {
    xcb_connection_t* c = connection_->get();
    // A window is read from its own corner at 0, 0 and target_.area is ignored; the root is read
    // from the area's corner.
    const xcb_drawable_t drawable = target_.window ? *target_.window : connection_->root();
    const auto x = static_cast<int16_t>(target_.window ? 0 : target_.area.x());
    const auto y = static_cast<int16_t>(target_.window ? 0 : target_.area.y());
    const auto width = static_cast<uint16_t>(target_.size.width());
    const auto height = static_cast<uint16_t>(target_.size.height());
    const Image& image = pool_->image(index);

    xcb_generic_error_t* rawError = nullptr;
    bool complete = false;
    // With a segment the server writes straight into the memory `into` points at, so a reply alone
    // means the picture is there. Without one the pixels come inside the reply and are copied.
    if (image.segment()) {
        const XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            c, xcb_shm_get_image(c, drawable, x, y, width, height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, image.segment(), 0),
            &rawError));
        complete = reply != nullptr;
    } else {
        const XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, width, height, ~0u), &rawError));
        const std::size_t needed = std::size_t(width) * 4 * height;
        // The length is checked before the copy, which would otherwise read past the end of a
        // shorter reply.
        if (reply && std::size_t(xcb_get_image_data_length(reply.get())) >= needed) {
            std::memcpy(into, xcb_get_image_data(reply.get()), needed);
            complete = true;
        }
    }
    const XcbReply<xcb_generic_error_t> error(rawError);
    // Tested first because a broken connection gives neither a reply nor an error, and would pass
    // below for a short picture.
    if (xcb_connection_has_error(c))
        return failure(Error::Kind::connectionLost, QStringLiteral("The connection to the X server was lost."));
    if (error) {
        // Only these two codes mean the window no longer exists. Others, such as the BadMatch an
        // unmapped window causes, concern this picture alone.
        if (target_.window && (error->error_code == kBadWindow || error->error_code == kBadDrawable))
            return failure(Error::Kind::windowGone, QStringLiteral("The recorded window was closed."));
        return failure(Error::Kind::refused,
                       QStringLiteral("The X server refused the picture (error %1).").arg(error->error_code));
    }
    if (!complete) return failure(Error::Kind::refused, QStringLiteral("The X server sent a short picture."));
    if (target_.drawsPointer && pointer_) drawPointer(into, target_.size.width() * 4);
    return std::nullopt;
}

// A failure here returns early and leaves the picture without a pointer; it never fails the grab.
void X11FrameGrabber::drawPointer(std::uint8_t* pixels, int stride) {
    xcb_connection_t* c = connection_->get();
    // Both asked before either answer is awaited: one round trip.
    const auto cursorCookie = xcb_xfixes_get_cursor_image(c);
    std::optional<xcb_translate_coordinates_cookie_t> originCookie;
    // XFixes gives the pointer's place on the root, so the window's corner is needed in root
    // coordinates too. It is asked for at each picture, which follows a window that moves.
    if (target_.window) originCookie = xcb_translate_coordinates(c, *target_.window, connection_->root(), 0, 0);
    const XcbReply<xcb_xfixes_get_cursor_image_reply_t> cursor(xcb_xfixes_get_cursor_image_reply(c, cursorCookie, nullptr));
    QPoint origin = target_.area.topLeft();
    if (originCookie) {
        const XcbReply<xcb_translate_coordinates_reply_t> translated(
            xcb_translate_coordinates_reply(c, *originCookie, nullptr));
        if (!translated) return;
        origin = QPoint(translated->dst_x, translated->dst_y);
    }
    if (!cursor || cursor->width == 0 || cursor->height == 0) return;
    const int length = xcb_xfixes_get_cursor_image_cursor_image_length(cursor.get());
    // blend() trusts width and height, so the reply must hold that many pixels.
    if (length < int(cursor->width) * int(cursor->height)) return;
    // The reported place is that of the hotspot, so the hotspot's offset is taken off to find the
    // cursor's corner. A pointer at 500, 300 with hotspot 4, 4 over an area starting at 400, 200
    // is drawn from 96, 96.
    blend(xcb_xfixes_get_cursor_image_cursor_image(cursor.get()), cursor->width, cursor->height,
          cursor->x - cursor->xhot - origin.x(), cursor->y - cursor->yhot - origin.y(), pixels, stride, target_.size);
}
