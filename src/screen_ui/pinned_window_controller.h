#pragma once

#include "platform/desktop/color_scheme.h"
#include "screen/screenshot.h"
#include "ui/sheets/window_session.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>

class AppPreferences;
class FloatingPanel;
class PinnedShot;

// Keeps pinned screenshots in their own always-on-top panels, one per shot,
// until each is closed by its own button.
class PinnedWindowController : public QObject {
    Q_OBJECT

public:
    // What a pinned panel reaches outside the application; each one left
    // empty is the desktop's own.
    struct Hooks {
        std::function<QPoint()> pointer;                     // where the pointer is, in desktop points
        std::function<void(const QString& file)> openFile;  // opens a file in its default application
        // Who places the panel's window, as the application read it from the session.
        WindowSession session;
    };

    explicit PinnedWindowController(AppPreferences& preferences, Hooks hooks = {}, QObject* parent = nullptr);
    ~PinnedWindowController() override;

    // Pins the shot, drawn in the given scheme; a shot pinned already is
    // brought to the front instead, where and as it is.
    void pin(const Screenshot::Shot& shot, ColorScheme scheme);
    // Closes the shot's panel, if it has one.
    void close(const QUuid& id);
    // Takes every pinned panel off the screen while a scrolling shot is
    // taken, so that no frame shows one, and brings them back where they were.
    void standAside(bool aside);
    bool isStandingAside() const { return aside_; }

    // The pinned shots, in the order they were pinned.
    QList<QUuid> pinnedShots() const;
    FloatingPanel* panel(const QUuid& id) const;
    PinnedShot* view(const QUuid& id) const;

private:
    struct Pinned {
        std::unique_ptr<FloatingPanel> panel;
        PinnedShot* view = nullptr;
        int order = 0;
    };

    AppPreferences& preferences_;
    Hooks hooks_;
    std::map<QUuid, Pinned> panels_;
    int pinCount_ = 0;
    bool aside_ = false;
};
