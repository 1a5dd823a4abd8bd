#pragma once

#include "ui/sheets/window_session.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

// A frameless panel floating above other windows that never activates and
// never takes the focus, shown on every desktop. It is see-through only where
// a compositing manager runs (always in a Wayland session); without one it is
// an opaque shape with rounded corners.
//
// A Wayland desktop hands keys only to the active window and tiles any
// window that is neither a dialog nor of a fixed size: there a panel that
// takes keys (Options::takesKeys) accepts the focus and is activated when
// shown, giving the keys back to the window that had them when it hides, and
// every panel is made transient for the application's active window, which a
// tiling compositor floats.
class FloatingPanel : public QWidget {
    Q_OBJECT

public:
    // How high the panel floats: floating and status keep it above ordinary
    // windows (the window manager's "above" state); screenSaver bypasses the
    // window manager altogether (override-redirect), above everything.
    enum class Level { normal = 0, floating = 3, status = 25, screenSaver = 1000 };

    struct Options {
        Level level = Level::floating;
        bool allDesktops = true;     // sticky, on every desktop
        bool ignoresCycling = true;  // kept out of the taskbar and the pager
        qreal cornerRadius = 0;      // the opaque shape's corners without a compositor
        bool movableByBackground = false;
        bool passesClicksThrough = false;  // the pointer reaches whatever lies below
        bool takesKeys = false;            // needs Escape and Return where only the active window gets keys
        // Who places the windows, as the application read it from the session.
        WindowSession session = WindowSession::x11;
    };

    explicit FloatingPanel(const Options& options, QWidget* parent = nullptr);

    Level level() const { return options_.level; }
    // While shown, moves between normal, floating and status through the
    // window manager, without re-mapping; screenSaver is decided before the
    // panel is first shown and cannot be taken on or off while it shows.
    void setLevel(Level level);

    // Whether the panel's transparent pixels show what lies beneath.
    bool isSeeThrough() const { return seeThrough_; }
    // Whether this is a Wayland session's panel.
    bool isOnWayland() const { return wayland_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyFlags();
    void updateShape();

    // Wayland: floats as the active window's transient, and takes the keys when it needs them.
    void joinActiveWindow();
    void giveKeysBack();

    Options options_;
    bool wayland_ = false;
    bool seeThrough_ = false;
    QPointer<QWidget> hadKeys_;  // the window active before this panel took the keys
    std::optional<QPoint> dragOffset_;  // while moved by hand
};
