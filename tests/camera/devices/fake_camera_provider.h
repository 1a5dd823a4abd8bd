#pragma once

// A GStreamer device provider for "Video/Source" that, once started,
// announces a camera arriving and leaving over and over from a thread of its
// own, as a real provider's hot-plug thread would. Its stop waits for that
// thread, like the real providers.
namespace FakeCameraProvider {

// Registers the provider with GStreamer, once per process.
void registerOnce();

// How many arrivals and departures it has announced so far.
int announcements();

}  // namespace FakeCameraProvider
