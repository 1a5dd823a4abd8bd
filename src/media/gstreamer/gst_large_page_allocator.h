#pragma once

#include <gst/gst.h>

// A GStreamer allocator that gives every block of a large page or more a
// mapping of its own on large pages (platform/system/large_pages), and takes
// smaller blocks from the allocator it was made over. A camera's pictures
// are such blocks: each one that a pipeline's buffer pool makes while the
// camera warms up would otherwise cost a thousand page faults.
namespace Gst {

// A new allocator (a full reference) over `small`, which it keeps a
// reference to.
GstAllocator* makeLargePageAllocator(GstAllocator* small);

// Makes such an allocator, over the current default, GStreamer's default:
// the allocator of every buffer whose pipeline does not choose its own.
// Once per process, after gst_init.
void useLargePagesByDefault();

}  // namespace Gst
