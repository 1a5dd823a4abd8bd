#pragma once

#include <QObject>

#include <functional>

class DesktopNotifications;
class ScreenRecorder;

// A screen recording that ends without the user's Stop (the window it
// records closed, the disk filled up) says so in the screen tab. When that
// tab is not in view, which is most of the time while recording, the same
// words go out as a desktop notification, so the end is never silent.
// Main thread.
class RecordingEndNotice : public QObject {
    Q_OBJECT

public:
    // True while the user can see the screen tab (the window shown and that
    // tab chosen).
    using ScreenTabInView = std::function<bool()>;

    RecordingEndNotice(ScreenRecorder& recorder, DesktopNotifications& notifications, ScreenTabInView inView,
                       QObject* parent = nullptr);
};
