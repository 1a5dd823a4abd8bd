#pragma once

#include "platform/color_scheme.h"
#include "screen/screenshot.h"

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
    explicit PinnedWindowController(AppPreferences& preferences, QObject* parent = nullptr);
    ~PinnedWindowController() override;

    // Pins the shot, drawn in the given scheme; a shot pinned already is
    // brought to the front instead, where and as it is.
    void pin(const Screenshot::Shot& shot, ColorScheme scheme);
    // Closes the shot's panel, if it has one.
    void close(const QUuid& id);

    // The pinned shots, in the order they were pinned.
    QList<QUuid> pinnedShots() const;
    FloatingPanel* panel(const QUuid& id) const;
    PinnedShot* view(const QUuid& id) const;

    // Where the pointer is, in desktop points.
    std::function<QPoint()> pointer;
    // Opens a file in its default application.
    std::function<void(const QString& file)> openFile;

private:
    struct Pinned {
        std::unique_ptr<FloatingPanel> panel;
        PinnedShot* view = nullptr;
        int order = 0;
    };

    AppPreferences& preferences_;
    std::map<QUuid, Pinned> panels_;
    int pinCount_ = 0;
};
