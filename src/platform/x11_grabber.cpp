/*
 * Turns a rectangle of an X drawable into a QImage that owns its pixels. grab() clips to the
 * display and reads the root window; grabWindow() prefers the window's own pixmap and falls back
 * to grab(). Both end in read(), which tries shared memory first and then a plain image request
 * over the connection. The constructor settles once which extensions can be used, and failures
 * travel back as ScreenCaptureError values.
 */
#include "platform/x11_grabber.h"

#include "platform/x11_connection.h"
#include "platform/x11_window_list.h"

#include <xcb/composite.h>
#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

namespace {

// A System V shared-memory segment, attached to us and to the X server for
// as long as it lives.
class SharedSegment {
public:
    // A step that fails leaves `attached_` false, so usable() must be asked before the segment is
    // used; the destructor undoes just the steps that succeeded.
    SharedSegment(xcb_connection_t* connection, std::size_t size) : connection_(connection) {
        id_ = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id_ < 0) return;
        // Read-only for us: the server does the writing, hence the 0 for "read only" in its attach
        // request below.
        void* address = shmat(id_, nullptr, SHM_RDONLY);
        // Removed at once: the segment then lives exactly as long as it stays attached.
        shmctl(id_, IPC_RMID, nullptr);
        // shmat reports failure as -1, not as null. This is checked after the removal, so a failed
        // attach leaves no segment behind.
        if (address == reinterpret_cast<void*>(-1)) return;
        data_ = static_cast<const uchar*>(address);
        segment_ = xcb_generate_id(connection_);
        // Waits for the server's verdict: a server on another machine cannot reach our memory and
        // says so here, before a picture is asked for.
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(
            connection_, xcb_shm_attach_checked(connection_, segment_, static_cast<uint32_t>(id_), 0)));
        attached_ = !error;
    }
    ~SharedSegment() {
        if (attached_) xcb_shm_detach(connection_, segment_);
        if (data_) shmdt(data_);
        // The detach has no reply to wait for; unflushed, it could sit in the output buffer while
        // the server keeps the memory.
        xcb_flush(connection_);
    }
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    bool usable() const { return attached_; }
    xcb_shm_seg_t segment() const { return segment_; }
    const uchar* data() const { return data_; }

private:
    xcb_connection_t* connection_;
    int id_ = -1;
    const uchar* data_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
    bool attached_ = false;
};

std::unexpected<ScreenCaptureError> refused(QString why) {
    return std::unexpected(ScreenCaptureError::grabFailed(std::move(why)));
}

std::unexpected<ScreenCaptureError> refused(const xcb_generic_error_t& error) {
    return refused(QStringLiteral("the X server refused the picture (error %1)").arg(error.error_code));
}

// 24- and 32-bit ZPixmap data: 4 bytes a pixel in the server's (little-endian
// here) BGRX or BGRA order, which is QImage's RGB32 / ARGB32 premultiplied.
QImage toImage(const uchar* data, const QRect& rect, uint8_t depth) {
    const QImage::Format format = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage view(data, rect.width(), rect.height(), rect.width() * 4, format);
    // Both source formats differ from ARGB32, so the conversion allocates a new image. That
    // matters because `view` only borrows `data`, which is freed when the caller returns. For
    // depth 24 the unused fourth byte becomes an opaque alpha.
    return view.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

X11Grabber::X11Grabber(const X11Connection& connection) : connection_(connection) {
    xcb_connection_t* c = connection_.get();
    // Extension data belongs to xcb's cache and must not be freed, unlike the replies.
    if (const auto* shm = xcb_get_extension_data(c, &xcb_shm_id); shm && shm->present) {
        const XcbReply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
        sharedMemory_ = version != nullptr;
    }
    if (const auto* composite = xcb_get_extension_data(c, &xcb_composite_id); composite && composite->present) {
        const XcbReply<xcb_composite_query_version_reply_t> version(
            xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 2), nullptr));
        // Naming a window's pixmap came with Composite 0.2: a server that answers 0.4 or 1.0
        // passes, one that answers 0.1 does not.
        composite_ = version && (version->major_version > 0 || version->minor_version >= 2);
    }
}

std::expected<QImage, ScreenCaptureError> X11Grabber::grab(const QRect& display, const QRect& rect) const {
    // A 100x100 region at (1900, 1000) on a 1920x1080 display at the origin becomes 20x80. The
    // server refuses a root rectangle that reaches past the root's edge.
    const QRect clipped = rect.intersected(display);
    if (clipped.isEmpty()) return refused(QStringLiteral("the region lies outside its display"));
    return read(connection_.root(), clipped, connection_.screen().root_depth);
}

std::expected<QImage, ScreenCaptureError> X11Grabber::grabWindow(uint32_t window) const {
    xcb_connection_t* c = connection_.get();
    // Gives size, border and depth. The position in it is relative to the parent window, so the
    // fallback below looks up the root position separately.
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry) return refused(QStringLiteral("the window is gone"));

    if (composite_ && connection_.compositorActive()) {
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        const XcbReply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap)));
        if (!error) {
            // The pixmap holds the border too; the contents start inside it.
            const int border = geometry->border_width;
            // With a 2-pixel border, an 800x600 window has an 804x604 pixmap, read from (2, 2).
            auto picture = read(pixmap, QRect(border, border, geometry->width, geometry->height), geometry->depth);
            // Freed whether or not the read worked; otherwise the server would hold the pixmap
            // until the connection closes.
            xcb_free_pixmap(c, pixmap);
            xcb_flush(c);
            if (picture) return picture;
        }
    }
    const auto frame = X11WindowList::rootGeometry(connection_, window);
    if (!frame) return refused(QStringLiteral("the window is gone"));
    const xcb_screen_t& screen = connection_.screen();
    const QRect root(0, 0, screen.width_in_pixels, screen.height_in_pixels);
    // Takes what is on the screen there, including windows lying over this one, and only the part
    // inside the root.
    return grab(root, *frame);
}

std::expected<QImage, ScreenCaptureError> X11Grabber::read(uint32_t drawable, const QRect& rect, uint8_t depth) const {
    // The size sums and toImage() count on 4 bytes a pixel.
    if (depth != 24 && depth != 32) {
        return refused(QStringLiteral("a %1-bit screen cannot be captured").arg(depth));
    }
    if (sharedMemory_ && sharedMemoryAllowed_) {
        // A failure here is dropped and the plain request tried instead, whose error is then the
        // one reported.
        if (auto picture = readShared(drawable, rect, depth)) return picture;
    }
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* rawError = nullptr;
    const XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(rect.x()),
                      static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                      static_cast<uint16_t>(rect.height()), ~0u),
        &rawError));
    // The error is ours to free, hence the wrapper. Neither an error nor a reply means that the
    // connection broke.
    const XcbReply<xcb_generic_error_t> error(rawError);
    if (error) return refused(*error);
    if (!reply) return refused(QStringLiteral("the X connection was lost"));
    // Widened before multiplying, since 65535 x 65535 x 4 overflows an int. A 1920x1080 picture
    // needs 8,294,400 bytes, and toImage() reads that many without a check of its own.
    const auto needed = static_cast<std::size_t>(rect.width()) * static_cast<std::size_t>(rect.height()) * 4;
    if (static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < needed) {
        return refused(QStringLiteral("the X server sent a short picture"));
    }
    return toImage(xcb_get_image_data(reply.get()), rect, depth);
}

std::expected<QImage, ScreenCaptureError> X11Grabber::readShared(uint32_t drawable, const QRect& rect,
                                                                 uint8_t depth) const {
    xcb_connection_t* c = connection_.get();
    const auto size = static_cast<std::size_t>(rect.width()) * static_cast<std::size_t>(rect.height()) * 4;
    // One segment for each picture, gone on return, so that grabs on several threads share no
    // buffer.
    const SharedSegment segment(c, size);
    if (!segment.usable()) return refused(QStringLiteral("no shared memory"));
    xcb_generic_error_t* rawError = nullptr;
    const XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, drawable, static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                          static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment.segment(), 0),
        &rawError));
    const XcbReply<xcb_generic_error_t> error(rawError);
    if (error) return refused(*error);
    if (!reply) return refused(QStringLiteral("no reply"));
    // The reply comes after the server has filled the segment, so the pixels are complete by now.
    return toImage(segment.data(), rect, depth);
}
