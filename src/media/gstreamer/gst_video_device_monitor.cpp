#include "media/gstreamer/gst_video_device_monitor.h"

#include "media/gstreamer/gst_runtime.h"
#include "media/gstreamer/gst_video_formats.h"

#include <QMetaObject>

#include <mutex>

namespace {

QString stringProperty(const GstStructure* properties, const char* key) {
    if (!properties) return {};
    const gchar* value = gst_structure_get_string(properties, key);
    return value ? QString::fromUtf8(value) : QString();
}

QString firstStringProperty(const GstStructure* properties, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        QString value = stringProperty(properties, key);
        if (!value.isEmpty()) return value;
    }
    return {};
}

VideoDeviceInfo describe(GstDevice* device) {
    VideoDeviceInfo info;
    Gst::CharPtr name(gst_device_get_display_name(device));
    info.displayName = name ? QString::fromUtf8(name.get()) : QString();
    Gst::StructurePtr properties(gst_device_get_properties(device));
    info.devicePath = firstStringProperty(properties.get(), {"api.v4l2.path", "device.path"});
    info.bus = stringProperty(properties.get(), "device.bus");
    info.serial = stringProperty(properties.get(), "device.serial");
    info.busInfo = stringProperty(properties.get(), "api.v4l2.cap.bus_info");
    Gst::CapsPtr caps(gst_device_get_caps(device));
    info.formats = videoFormatsFromCaps(caps.get());
    return info;
}

}  // namespace

// Shared between the monitor and the bus handler: GStreamer keeps the
// handler's reference until a call already running has returned, so the relay
// stays valid there even after the monitor is gone. The lock makes the
// monitor's leaving wait for a post in progress; after it, nothing is posted.
class GstVideoDeviceMonitor::Relay {
public:
    explicit Relay(GstVideoDeviceMonitor* monitor) : monitor_(monitor) {}

    void postDevicesChanged() {
        const std::lock_guard lock(mutex_);
        if (monitor_)
            QMetaObject::invokeMethod(monitor_, &GstVideoDeviceMonitor::devicesChanged, Qt::QueuedConnection);
    }

    void detach() {
        const std::lock_guard lock(mutex_);
        monitor_ = nullptr;
    }

private:
    std::mutex mutex_;
    GstVideoDeviceMonitor* monitor_;
};

GstVideoDeviceMonitor::GstVideoDeviceMonitor(QObject* parent)
    : QObject(parent), relay_(std::make_shared<Relay>(this)) {
    Gst::ensureInitialized();
    monitor_.reset(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor_.get(), "Video/Source", nullptr);
    bus_.reset(gst_device_monitor_get_bus(monitor_.get()));
    // The handler holds its own share of the relay, given back by GStreamer
    // once the handler is removed and no call of it is running.
    using RelayShare = std::shared_ptr<Relay>;
    auto share = std::make_unique<RelayShare>(relay_);
    gst_bus_set_sync_handler(bus_.get(), &GstVideoDeviceMonitor::onBusMessage, share.release(), [](gpointer given) {
        const std::unique_ptr<RelayShare> returned(static_cast<RelayShare*>(given));
    });
}

GstVideoDeviceMonitor::~GstVideoDeviceMonitor() {
    // Cut the way back first, then the handler, and only then stop the
    // providers: an arrival seen meanwhile on their threads reaches no one.
    relay_->detach();
    gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
    if (watching_) gst_device_monitor_stop(monitor_.get());
}

std::vector<VideoDeviceInfo> GstVideoDeviceMonitor::devices() const {
    std::vector<VideoDeviceInfo> found;
    GList* list = gst_device_monitor_get_devices(monitor_.get());
    for (GList* item = list; item; item = item->next) {
        Gst::DevicePtr device(GST_DEVICE(item->data));
        found.push_back(describe(device.get()));
    }
    g_list_free(list);
    return found;
}

void GstVideoDeviceMonitor::startWatching() {
    if (watching_) return;
    watching_ = gst_device_monitor_start(monitor_.get()) != FALSE;
}

GstBusSyncReply GstVideoDeviceMonitor::onBusMessage(GstBus*, GstMessage* message, gpointer relay) {
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_DEVICE_ADDED || type == GST_MESSAGE_DEVICE_REMOVED)
        (*static_cast<std::shared_ptr<Relay>*>(relay))->postDevicesChanged();
    gst_message_unref(message);
    return GST_BUS_DROP;
}
