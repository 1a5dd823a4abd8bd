#pragma once

#include "screen_ui/capture_bar.h"
#include "ui/sheets/window_session.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

class AppCommands;
class AppPreferences;
class EscapeMonitor;
class FloatingPanel;
class Screenshot;
class ScreenRecorder;

// Owns the floating capture bar, present exactly while it is on screen. It
// never shows during a recording and goes away when one starts. The chosen
// kind of capture lives here, across hiding and showing.
class CaptureBarController : public QObject {
    Q_OBJECT

public:
    using Mode = CaptureBar::Mode;

    struct Hooks {
        // Where the pointer is, in desktop points; the desktop's own when empty.
        std::function<QPoint()> pointer;
        // Who places the panel's window, as the application read it from the session.
        WindowSession session;
    };

    CaptureBarController(Screenshot& screenshot, ScreenRecorder& recorder, AppPreferences& preferences,
                         AppCommands& commands, Hooks hooks = {}, QObject* parent = nullptr);
    ~CaptureBarController() override;

    bool hasPanel() const { return panel_ != nullptr; }
    FloatingPanel* panel() const { return panel_.get(); }
    CaptureBar* bar() const;

    Mode mode() const { return mode_; }
    void setMode(Mode mode) { mode_ = mode; }

    // Shows a new bar on the screen under the pointer; nothing while shown
    // or while a recording runs.
    void show();
    // Safe when hidden.
    void hide();

private:
    // Carries out a mode 0.12 s later, once the bar is gone from the screen.
    void run(Mode mode);

    Hooks hooks_;
    Screenshot& screenshot_;
    ScreenRecorder& recorder_;
    AppPreferences& preferences_;
    AppCommands& commands_;
    std::unique_ptr<FloatingPanel> panel_;
    Mode mode_ = Mode::shotRegion;
    std::unique_ptr<EscapeMonitor> escape_;
};
