#pragma once

#include "ui/sheets/window_session.h"

#include <QObject>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class AppPreferences;
class QScreen;
class EscapeMonitor;
class FloatingPanel;
class Screenshot;
class ScrollingCaptureControls;

// The Done and Cancel panel of a running scrolling capture, outside the
// captured region on the capture's own display; where the display has no
// room for it (or the desktop puts it there), over the region, which then
// leaves the bar out of its frames. It shows once the first frame is taken.
// Done delivers the stitch as a screenshot; Cancel and Esc abandon it. Both
// hide the panel first.
class ScrollingCaptureBar : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // The screen of a display number; the main screen is used when it is
        // empty or gives none.
        std::function<QScreen*(uint32_t displayID)> screenOf;
        // Who places the panel's window, as the application read it from the session.
        WindowSession session;
    };

    ScrollingCaptureBar(Screenshot& screenshot, AppPreferences& preferences, Hooks hooks = {},
                        QObject* parent = nullptr);
    ~ScrollingCaptureBar() override;

    // Shows the panel outside the region (points of the capture's display,
    // origin top-left); nothing while it is shown.
    void show(const QRectF& region);
    // Safe when hidden.
    void hide();

    bool isShown() const { return panel_ != nullptr; }
    FloatingPanel* panel() const { return panel_.get(); }
    ScrollingCaptureControls* controls() const;

    // Hides, then has the engine finish the capture and deliver its stitch.
    void done();
    // Hides, then stops the capture and forgets what it took.
    void cancel();

private:
    // Shows the built panel; our panel covers `covered` of the region (points
    // of the capture's display) when it must stand over it.
    void appearOver(const std::optional<QRectF>& covered);

    Screenshot& screenshot_;
    AppPreferences& preferences_;
    Hooks hooks_;
    std::unique_ptr<FloatingPanel> panel_;
    std::unique_ptr<EscapeMonitor> escape_;
};
