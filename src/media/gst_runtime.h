#pragma once

// GStreamer is initialised once per process, by whoever needs it first.
namespace gst {

void ensureInitialized();

}  // namespace gst
