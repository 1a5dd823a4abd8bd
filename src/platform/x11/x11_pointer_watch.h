#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;
struct _XDisplay;

// Hears every left and right press of the pointer anywhere on the X display,
// whichever window receives it, without grabbing anything: XInput 2 raw
// button events selected on the root window, read on a connection of its
// own. Stops with the object.
class X11PointerWatch : public QObject {
    Q_OBJECT

public:
    // Nothing when there is no X display or it lacks XInput 2.
    static std::unique_ptr<X11PointerWatch> open(std::function<void()> onPress);
    ~X11PointerWatch() override;

private:
    X11PointerWatch(_XDisplay* display, int opcode, std::function<void()> onPress);
    void readEvents();

    _XDisplay* display_;
    int opcode_;
    std::function<void()> onPress_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
