#pragma once

#include "media/gstreamer/gst_handles.h"
#include "media/gstreamer/video_format.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// A video source as GStreamer's device monitor reports it.
struct VideoDeviceInfo {
    QString displayName;
    QString devicePath;  // the V4L2 node, e.g. "/dev/video0"; empty when the provider names none
    QString bus;         // "usb", "platform", "pci", … as udev reports it; empty when unknown
    QString serial;      // udev's serial id, when the device has one
    QString busInfo;     // the driver's bus location, e.g. "usb-0000:00:14.0-2"
    std::vector<VideoFormat> formats;
};

// Lists the "Video/Source" devices and reports, on the main thread, whenever
// one arrives or leaves. Made and destroyed on the main thread; devices() and
// startWatching() open and probe every device, which can take seconds, so
// they may be called from another thread (one call at a time, none left
// running when the monitor goes). Arrivals are seen on GStreamer's threads;
// they reach the monitor through a relay that outlives it, so one seen while
// the monitor is being destroyed goes nowhere.
class GstVideoDeviceMonitor : public QObject {
    Q_OBJECT
public:
    explicit GstVideoDeviceMonitor(QObject* parent = nullptr);
    ~GstVideoDeviceMonitor() override;

    // A fresh listing, in the monitor's order.
    std::vector<VideoDeviceInfo> devices() const;

    // Starts watching (once); later calls do nothing.
    void startWatching();

Q_SIGNALS:
    void devicesChanged();

private:
    class Relay;
    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer relay);

    std::shared_ptr<Relay> relay_;
    Gst::DeviceMonitorPtr monitor_;
    Gst::BusPtr bus_;
    std::atomic<bool> watching_ = false;
};
