#pragma once

// GStreamer is initialised once per process, by whoever needs it first.
namespace Gst {

void ensureInitialized();

}  // namespace Gst
