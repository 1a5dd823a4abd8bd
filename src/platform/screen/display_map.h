#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QScreen;

// One monitor as the display server lists it: its number (on X11 the RandR
// monitor's name atom, which also identifies monitors made with
// `xrandr --setmonitor` that have no output), its name and its rectangle in
// device pixels of the whole desktop.
struct MonitorInfo {
    uint32_t number = 0;
    QString name;
    QRect pixels;
    bool primary = false;

    friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

// Ties the monitors to the toolkit's screens. Points are device-independent
// pixels; a screen's scale is its devicePixelRatio and its visible frame its
// availableGeometry. Main thread (it reads QScreens).
class DisplayMap {
public:
    struct Display {
        MonitorInfo monitor;
        QScreen* screen = nullptr;  // none when no screen matches
        qreal scale = 1;            // the screen's devicePixelRatio, else 1
        QRectF points;              // the frame in points of the desktop
    };

    // Each screen matches the monitor of its name, else the one whose pixel
    // rectangle it covers.
    DisplayMap(std::vector<MonitorInfo> monitors, const QList<QScreen*>& screens);

    const std::vector<Display>& displays() const { return displays_; }
    const Display* display(uint32_t number) const;
    QScreen* screen(uint32_t number) const;

    // The number of the screen's monitor; with no match, the main display's.
    uint32_t displayID(const QScreen* screen) const;
    uint32_t mainDisplayID() const;

    // The screen of the active window, else the primary screen.
    static QScreen* mainScreen();

    // A rectangle of desktop pixels in points, through the display holding
    // its centre (scale 1 outside every display).
    QRectF toPoints(const QRect& pixels) const;

    // The pixel rectangle a screen covers: Qt keeps a screen's origin in
    // device pixels and divides only its size by the scale.
    static QRect nativeGeometry(const QScreen* screen);

private:
    std::vector<Display> displays_;
};
