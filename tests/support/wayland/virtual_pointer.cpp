/*
 * Connects to the compositor as an ordinary Wayland client and sends pointer events through its
 * wlroots virtual-pointer manager. The first round trip lets announced() collect the seat and the
 * manager, and the second sees the pointer created. Without a connection or a manager pointer_
 * stays null, and moves and buttons do nothing.
 */
#include "support/wayland/virtual_pointer.h"

#include "virtual_pointer_protocol.h"

#include <wayland-client.h>

#include <cstring>

namespace {

// linux/input-event-codes.h
constexpr uint32_t kLeftButton = 0x110;
constexpr uint32_t kReleased = 0;
constexpr uint32_t kPressed = 1;

}  // namespace

VirtualPointer::VirtualPointer(const QString& display) {
    display_ = wl_display_connect(display.toLocal8Bit().constData());
    if (!display_) return;
    // Static because libwayland keeps the listener's address, not a copy.
    static const wl_registry_listener listener{&VirtualPointer::announced, &VirtualPointer::withdrawn};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    wl_display_roundtrip(display_);
    if (!manager_) return;
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
    wl_display_roundtrip(display_);
}

VirtualPointer::~VirtualPointer() {
    if (!display_) return;
    // The proxies go before the connection they belong to.
    if (pointer_) zwlr_virtual_pointer_v1_destroy(pointer_);
    if (manager_) zwlr_virtual_pointer_manager_v1_destroy(manager_);
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void VirtualPointer::announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* self = static_cast<VirtualPointer*>(data);
    // The first seat announced is kept; later ones are ignored.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_) {
        self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        self->manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void VirtualPointer::withdrawn(void*, wl_registry*, uint32_t) {}

void VirtualPointer::moveTo(QPoint point, QSize extent) {
    if (!pointer_) return;
    // Event times are in milliseconds and only need to advance, so each event counts as 10 ms
    // after the last.
    time_ += 10;
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, time_, uint32_t(point.x()), uint32_t(point.y()),
                                            uint32_t(extent.width()), uint32_t(extent.height()));
    send();
}

void VirtualPointer::press() { button(true); }

void VirtualPointer::release() { button(false); }

void VirtualPointer::drag(QPoint from, QPoint to, QSize extent) {
    moveTo(from, extent);
    press();
    constexpr int kSteps = 8;
    // From (0,0) to (80,40) this visits (10,5), (20,10) and so on; step 8 lands exactly on `to`.
    for (int step = 1; step <= kSteps; ++step) moveTo(from + (to - from) * step / kSteps, extent);
    release();
}

void VirtualPointer::button(bool pressed) {
    if (!pointer_) return;
    time_ += 10;
    zwlr_virtual_pointer_v1_button(pointer_, time_, kLeftButton, pressed ? kPressed : kReleased);
    send();
}

void VirtualPointer::send() {
    // The frame marks the events before it as one group, and the round trip waits until the
    // compositor has processed them.
    zwlr_virtual_pointer_v1_frame(pointer_);
    wl_display_roundtrip(display_);
}
