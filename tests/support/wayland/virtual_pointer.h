#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

// A pointer of the test's own in a wlroots compositor, through its
// virtual-pointer protocol: a headless seat has no pointer device, so its
// clients get no pointer events until one exists. Each call returns once the
// compositor has handled it.
class VirtualPointer {
public:
    // `display`: the compositor's socket, as WAYLAND_DISPLAY names it.
    explicit VirtualPointer(const QString& display);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    bool isReady() const { return pointer_ != nullptr; }

    // To `point` of the output layout, `extent` its size.
    void moveTo(QPoint point, QSize extent);
    void press();
    void release();

    // Presses at `from`, moves to `to` in steps as a hand would, releases there.
    void drag(QPoint from, QPoint to, QSize extent);

private:
    void button(bool pressed);
    void send();
    static void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void withdrawn(void* data, wl_registry* registry, uint32_t name);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    uint32_t time_ = 0;
};
