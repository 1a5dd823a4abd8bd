/*
 * Sets GStreamer up under a once flag; concurrent callers wait until both steps finish.
 */
#include "media/gstreamer/gst_runtime.h"

#include "media/gstreamer/gst_large_page_allocator.h"

#include <gst/gst.h>

#include <mutex>

namespace Gst {

void ensureInitialized() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Ends the process if initialisation fails, so callers get no error.
        gst_init(nullptr, nullptr);
        useLargePagesByDefault();
    });
}

}  // namespace Gst
