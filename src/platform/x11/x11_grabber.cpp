/*
 * Takes single pictures of a display's region or of a window and returns them as QImages. grab()
 * clips the region and reads the root; grabWindow() prefers the window's own Composite pixmap and
 * otherwise cuts its rectangle out of the root. Both end in read(), which tries readShared() and
 * falls back to a plain xcb_get_image. The shared segment is kept between grabs under
 * segmentMutex_, replaced when too small, and released by a timer once grabs have stopped for a
 * while.
 */
#include "platform/x11/x11_grabber.h"

#include "platform/system/fresh_memory.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_displays.h"
#include "platform/x11/x11_window_list.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <xcb/composite.h>
#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// A System V shared-memory segment, attached to us and to the X server for
// as long as it lives.
class X11Grabber::SharedSegment {
public:
    // A failure at any step leaves attached_ false, so callers must ask usable() before they use
    // the segment.
    SharedSegment(xcb_connection_t* connection, std::size_t size) : connection_(connection), size_(size) {
        id_ = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id_ < 0) return;
        // Read-only on our side: the server does the writing, and we only copy out.
        void* address = shmat(id_, nullptr, SHM_RDONLY);
        // Removed at once: the segment then lives exactly as long as it stays attached.
        shmctl(id_, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1)) return;
        data_ = static_cast<const uchar*>(address);
        segment_ = xcb_generate_id(connection_);
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(
            connection_, xcb_shm_attach_checked(connection_, segment_, static_cast<uint32_t>(id_), 0)));
        attached_ = !error;
    }
    ~SharedSegment() {
        // The two sides are undone separately, because our mapping exists even when the server
        // refused its own.
        if (attached_) xcb_shm_detach(connection_, segment_);
        if (data_) shmdt(data_);
        xcb_flush(connection_);
    }
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    bool usable() const { return attached_; }
    std::size_t size() const { return size_; }
    xcb_shm_seg_t segment() const { return segment_; }
    const uchar* data() const { return data_; }

private:
    // Not owned. The destructor still sends on it, so the connection must outlive the segment.
    xcb_connection_t* connection_;
    std::size_t size_;
    int id_ = -1;
    const uchar* data_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
    bool attached_ = false;
};

namespace {

std::unexpected<ScreenCaptureError> refused(QString why) {
    return std::unexpected(ScreenCaptureError::grabFailed(std::move(why)));
}

std::unexpected<ScreenCaptureError> refused(const xcb_generic_error_t& error) {
    return refused(QStringLiteral("the X server refused the picture (error %1)").arg(error.error_code));
}

// `pixels` 32-bit pixels from `from` to `to`, with the top byte of each set.
void copyOpaque(const uchar* from, uchar* to, std::size_t pixels) {
    // Counts the pixels done, shared by both loops. For 10 pixels the SSE2 loop does 8 in two
    // steps and the plain one the last 2; without SSE2 the plain loop does them all.
    std::size_t x = 0;
#ifdef __SSE2__
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; x + 4 <= pixels; x += 4) {
        // Unaligned load and store, since nothing here ensures that the source and target rows
        // start on 16 bytes.
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x * 4), _mm_or_si128(four, opaque));
    }
#endif
    for (; x < pixels; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, from + x * 4, 4);
        pixel |= 0xff000000u;
        std::memcpy(to + x * 4, &pixel, 4);
    }
}

// 24- and 32-bit ZPixmap data: 4 bytes a pixel in the server's (little-endian
// here) BGRX or BGRA order, which is QImage's RGB32 / ARGB32 premultiplied.
// A copy of its own; the unused byte of a 24-bit picture, whatever the server
// left there, becomes 0xff as QImage's RGB32 wants, in the same pass as the copy.
QImage toImage(const uchar* data, const QRect& rect, uint8_t depth) {
    // Only a 32-bit picture keeps its alpha.
    const QImage::Format format = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage picture(rect.size(), format);
    // QImage is null when its memory could not be had, so this returns before the bits are
    // touched.
    if (picture.isNull()) return picture;
    // A whole screen's new picture is some two thousand fresh pages: mapped
    // in with one call, not one fault at a time inside the copy.
    FreshMemory::mapInForWriting(picture.bits(), static_cast<std::size_t>(picture.sizeInBytes()));
    const auto width = static_cast<std::size_t>(rect.width());
    for (int y = 0; y < rect.height(); ++y) {
        // Source rows follow each other without padding at width * 4 bytes. The target row comes
        // from scanLine(), which keeps to QImage's own stride.
        const uchar* from = data + static_cast<std::size_t>(y) * width * 4;
        uchar* to = picture.scanLine(y);
        if (depth == 32) {
            std::memcpy(to, from, width * 4);
        } else {
            copyOpaque(from, to, width);
        }
    }
    return picture;
}

// The bytes of the largest display's picture.
std::size_t largestDisplayBytes(const X11Connection& connection) {
    std::size_t largest = 0;
    for (const MonitorInfo& monitor : X11Displays::monitors(connection)) {
        largest = std::max(largest, static_cast<std::size_t>(monitor.pixels.width()) *
                                        static_cast<std::size_t>(monitor.pixels.height()) * 4);
    }
    return largest;
}

}  // namespace

X11Grabber::X11Grabber(const X11Connection& connection) : connection_(connection) {
    xcb_connection_t* c = connection_.get();
    if (const auto* shm = xcb_get_extension_data(c, &xcb_shm_id); shm && shm->present) {
        const XcbReply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
        sharedMemory_ = version != nullptr;
    }
    if (const auto* composite = xcb_get_extension_data(c, &xcb_composite_id); composite && composite->present) {
        const XcbReply<xcb_composite_query_version_reply_t> version(
            xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 2), nullptr));
        // Naming a window's pixmap came with Composite 0.2, so an answer of 0.1 leaves composite_
        // false.
        composite_ = version && (version->major_version > 0 || version->minor_version >= 2);
    }
    // The release runs on this thread's event loop; without an application
    // there is none, and the segment goes with the grabber.
    if (sharedMemory_ && QCoreApplication::instance()) {
        idleRelease_ = std::make_unique<QTimer>();
        idleRelease_->setSingleShot(true);
        idleRelease_->setInterval(kIdleRelease);
        // The timer belongs to the grabber and goes with it, so it cannot fire on a `this` that is
        // gone.
        QObject::connect(idleRelease_.get(), &QTimer::timeout, [this] { releaseSegment(); });
    }
}

X11Grabber::~X11Grabber() = default;

std::size_t X11Grabber::keptSegmentBytes() const {
    const std::lock_guard lock(segmentMutex_);
    return segment_ ? segment_->size() : 0;
}

void X11Grabber::releaseSegment() const {
    // Declared before the lock and so destroyed after it: the mutex is already free while the
    // segment is detached and the connection flushed.
    std::unique_ptr<SharedSegment> released;
    const std::lock_guard lock(segmentMutex_);
    released = std::move(segment_);
}

std::expected<QImage, ScreenCaptureError> X11Grabber::grab(const QRect& display, const QRect& rect) const {
    // The picture can be smaller than asked for. On a display of 1920 by 1080 at 0, 0, a 100 by
    // 100 region at 1900, 0 becomes 20 by 100.
    const QRect clipped = rect.intersected(display);
    if (clipped.isEmpty()) return refused(QStringLiteral("the region lies outside its display"));
    return read(connection_.root(), clipped, connection_.screen().root_depth);
}

std::expected<QImage, ScreenCaptureError> X11Grabber::grabWindow(uint32_t window) const {
    xcb_connection_t* c = connection_.get();
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry) return refused(QStringLiteral("the window is gone"));

    // A window has a pixmap of its own only while it is redirected, as a compositor does. The
    // pixmap shows the window even where others cover it, which the root copy below cannot.
    if (composite_ && connection_.compositorActive()) {
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        const XcbReply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap)));
        if (!error) {
            // The pixmap holds the border too; the contents start inside it.
            const int border = geometry->border_width;
            auto picture = read(pixmap, QRect(border, border, geometry->width, geometry->height), geometry->depth);
            // Freed whether or not the read worked, since the name would otherwise keep the pixmap
            // alive in the server. If the read failed, the root copy is tried next.
            xcb_free_pixmap(c, pixmap);
            xcb_flush(c);
            if (picture) return picture;
        }
    }
    const auto frame = X11WindowList::rootGeometry(connection_, window);
    if (!frame) return refused(QStringLiteral("the window is gone"));
    const xcb_screen_t& screen = connection_.screen();
    const QRect root(0, 0, screen.width_in_pixels, screen.height_in_pixels);
    // Clipped to the root, so a window partly off the screen gives only the part that is on it.
    return grab(root, *frame);
}

std::expected<QImage, ScreenCaptureError> X11Grabber::read(uint32_t drawable, const QRect& rect, uint8_t depth) const {
    if (depth != 24 && depth != 32) {
        return refused(QStringLiteral("a %1-bit screen cannot be captured").arg(depth));
    }
    if (sharedMemory_ && sharedMemoryAllowed_) {
        // A failure here is not final: its error is dropped, and the plain request below decides
        // the outcome.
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
    // Takes ownership of the error, which xcb allocates and leaves to the caller to free.
    const XcbReply<xcb_generic_error_t> error(rawError);
    if (error) return refused(*error);
    // Neither an error nor a reply means the connection broke.
    if (!reply) return refused(QStringLiteral("the X connection was lost"));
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
    // Held until toImage() has copied the pixels. Otherwise another grab could overwrite the
    // segment, or the timer release it, in the middle of the copy.
    const std::lock_guard lock(segmentMutex_);
    if (!segment_ || segment_->size() < size) {
        // The old segment goes before the new one is made, so two never exist side by side.
        segment_.reset();
        // Made large enough for any one display at once, so that growing regions do not replace it
        // each time. With a single 1920 by 1080 display, a first grab of 100 by 100 makes 8294400
        // bytes instead of 40000.
        segment_ = std::make_unique<SharedSegment>(c, std::max(size, largestDisplayBytes(connection_)));
    }
    if (idleRelease_) {
        QTimer* timer = idleRelease_.get();
        // Each grab restarts the timer and so puts the release off. A QTimer may only be started
        // on its own thread, so from another one the start is posted to that thread's event loop.
        if (timer->thread() == QThread::currentThread())
            timer->start();
        else
            QMetaObject::invokeMethod(timer, [timer] { timer->start(); }, Qt::QueuedConnection);
    }
    const SharedSegment& segment = *segment_;
    if (!segment.usable()) {
        // An unusable segment is not kept, so the next grab tries to make one afresh.
        segment_.reset();
        return refused(QStringLiteral("no shared memory"));
    }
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
    // Copies the pixels, so the picture stays valid when the segment is reused or released.
    return toImage(segment.data(), rect, depth);
}
