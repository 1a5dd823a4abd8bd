/*
 * Implements a GStreamer device provider whose start callback launches a thread that adds and
 * removes a new device on each pass, until the stop callback clears a flag and joins it. The
 * thread, its flag, the mutex and the running count live in one process-wide object, which lets
 * the count be read without a pointer to the provider. Registration has to come before a device
 * monitor can find the provider.
 */
#include "fake_camera_provider.h"

#include "media/gstreamer/gst_handles.h"
#include "media/gstreamer/gst_runtime.h"

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// The parent struct must be the first member, since GObject casts the same pointer between a type
// and its parent.
struct FakeCamera {
    GstDevice parent;
};
struct FakeCameraClass {
    GstDeviceClass parentClass;
};

struct FakeCameraSource {
    GstDeviceProvider parent;
};
struct FakeCameraSourceClass {
    GstDeviceProviderClass parentClass;
};

// The macro declares the class and instance init functions and refers to them by name, so both
// must exist even with empty bodies.
G_DEFINE_TYPE(FakeCamera, fake_camera, GST_TYPE_DEVICE)
void fake_camera_class_init(FakeCameraClass*) {}
void fake_camera_init(FakeCamera*) {}

G_DEFINE_TYPE(FakeCameraSource, fake_camera_source, GST_TYPE_DEVICE_PROVIDER)

// One provider runs at a time in a test process.
struct Announcer {
    std::mutex mutex;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<int> count{0};
};

Announcer& announcer() {
    static Announcer instance;
    return instance;
}

// The device is returned with a floating reference, which the caller must see sunk or released.
GstDevice* newCamera() {
    Gst::CapsPtr caps(gst_caps_from_string("video/x-raw,format=BGRA,width=640,height=480,framerate=30/1"));
    return GST_DEVICE(g_object_new(fake_camera_get_type(), "display-name", "Fake Camera", "device-class",
                                   "Video/Source", "caps", caps.get(), nullptr));
}

gboolean startAnnouncing(GstDeviceProvider* provider) {
    Announcer& state = announcer();
    const std::lock_guard lock(state.mutex);
    // Set before the thread exists; otherwise its loop could read false and end at once.
    state.running = true;
    state.thread = std::thread([provider, &state] {
        while (state.running) {
            GstDevice* camera = newCamera();
            // This reference also keeps the device alive after the removal below, when the
            // provider lets go of its own.
            gst_object_ref(camera);  // the provider sinks the floating one
            gst_device_provider_device_add(provider, camera);
            gst_device_provider_device_remove(provider, camera);
            gst_object_unref(camera);
            // One arrival and one departure, added once both have been announced.
            state.count += 2;
            // A hot-plug thread is quick, but not a busy loop.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    return TRUE;
}

// The flag must be cleared before the join, or the loop would never end. Joining with the mutex
// held can't deadlock because the loop doesn't take it. The joinable check lets a stop without a
// running thread pass.
void stopAnnouncing(GstDeviceProvider*) {
    Announcer& state = announcer();
    const std::lock_guard lock(state.mutex);
    state.running = false;
    if (state.thread.joinable()) state.thread.join();
}

// A null GList is an empty list: a probe finds nothing, and cameras appear only through the
// thread.
GList* probeNothing(GstDeviceProvider*) { return nullptr; }

void fake_camera_source_class_init(FakeCameraSourceClass* klass) {
    auto* providerClass = GST_DEVICE_PROVIDER_CLASS(klass);
    providerClass->probe = probeNothing;
    providerClass->start = startAnnouncing;
    providerClass->stop = stopAnnouncing;
    gst_device_provider_class_set_static_metadata(providerClass, "Fake cameras", "Source/Video",
                                                  "Announces cameras from a thread of its own", "Orlune tests");
}
void fake_camera_source_init(FakeCameraSource*) {}

}  // namespace

void FakeCameraProvider::registerOnce() {
    // The static initialiser runs once even with several callers. GStreamer has to be initialised
    // before a provider can be registered.
    static const bool registered = [] {
        Gst::ensureInitialized();
        return gst_device_provider_register(nullptr, "orlunefakecameras", GST_RANK_PRIMARY,
                                            fake_camera_source_get_type());
    }();
    (void)registered;
}

int FakeCameraProvider::announcements() { return announcer().count; }
