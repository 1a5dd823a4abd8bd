#pragma once

#include "screen_ui/shot_preview_layer.h"
#include "ui/sheets/window_session.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

class AppPreferences;
class FloatingPanel;
class Screenshot;

// Owns the one floating panel of recent screenshot previews. It follows the
// engine's list of shots by itself: every change is handled on a later turn
// of the event loop, showing the panel at the chosen corner of the screen
// under the pointer while shots are listed or a notice about a shot is up
// (one no notification service showed), and hiding it when neither is or
// while a scrolling shot is taken.
// The panel never takes the focus or activates the application.
class PreviewWindowController : public QObject {
    Q_OBJECT

public:
    // What the panel reaches outside the application; each one left empty is
    // the desktop's own: the pointer, the file manager and the default browser.
    struct Hooks {
        std::function<QPoint()> pointer;  // where the pointer is, in desktop points
        ShotPreviewLayer::Hooks cards;
        // Who places the panel's window, as the application read it from the session.
        WindowSession session;
    };

    PreviewWindowController(Screenshot& screenshot, AppPreferences& preferences, Hooks hooks = {},
                            QObject* parent = nullptr);
    ~PreviewWindowController() override;

    // Makes the panel without showing it; nothing when it exists already.
    void build();
    bool isBuilt() const { return panel_ != nullptr; }

    FloatingPanel* panel() const { return panel_.get(); }
    ShotPreviewLayer* layer() const { return layer_; }

private:
    void follow(const QList<Screenshot::Shot>& shots);

    Hooks hooks_;
    Screenshot& screenshot_;
    AppPreferences& preferences_;
    std::unique_ptr<FloatingPanel> panel_;
    QPointer<ShotPreviewLayer> layer_;
};
