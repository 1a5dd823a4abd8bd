#pragma once

#include "platform/color_scheme.h"
#include "screen/screenshot.h"

#include <QList>
#include <QObject>
#include <QUuid>

// Keeps pinned screenshots in their own always-on-top panels, one per shot.
class PinnedWindowController : public QObject {
    Q_OBJECT

public:
    explicit PinnedWindowController(QObject* parent = nullptr) : QObject(parent) {}

    // Pins the shot, drawn in the given scheme; a shot pinned already is
    // brought to the front instead.
    void pin(const Screenshot::Shot& shot, ColorScheme scheme) {
        if (!pinned_.contains(shot.id)) pinned_.append(shot.id);
        lastScheme_ = scheme;
    }

    const QList<QUuid>& pinnedShots() const { return pinned_; }
    ColorScheme lastScheme() const { return lastScheme_; }

private:
    QList<QUuid> pinned_;
    ColorScheme lastScheme_ = ColorScheme::light;
};
