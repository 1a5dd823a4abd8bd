#pragma once

#include "screen/region_picking.h"
#include "ui/sheets/window_session.h"

#include <QObject>

#include <future>
#include <map>
#include <memory>
#include <vector>

class AppPreferences;
class RegionOverlay;
class ScreenCaptureService;

// Lets the user drag out a rectangle on any screen: one overlay per screen,
// over frozen stills when asked. Each shown pick ends in exactly one
// completion, after every overlay is hidden. A pick that arrives while the
// stills are being taken or the overlays show is ignored. A picker destroyed
// while it shows closes its overlays and calls no completion; one destroyed
// while the stills are being taken waits for that worker to let go of the
// capture service first.
class RegionPicker final : public QObject, public RegionPicking {
    Q_OBJECT

public:
    // `canHideIcons`: whether this desktop lets us hide its icons, for the
    // options menu. `session`: whether the overlays can be placed on their
    // screens, or must each ask to fill theirs.
    RegionPicker(ScreenCaptureService& capture, AppPreferences& preferences, bool canHideIcons, WindowSession session,
                 QObject* parent = nullptr);
    ~RegionPicker() override;

    void pick(bool frozen, const Confirmation& confirm, Completion completion) override;

    bool isBusy() const { return grabbing_ || !overlays_.empty(); }
    std::vector<RegionOverlay*> overlays() const;

private:
    void present(std::map<uint32_t, QImage> stills, bool frozen);
    void finish(std::optional<Selection> selection);

    ScreenCaptureService& capture_;
    AppPreferences& preferences_;
    const bool canHideIcons_;
    const WindowSession session_;
    Confirmation confirmation_ = Confirmation::onRelease();
    Completion completion_;
    bool grabbing_ = false;
    // Ready once the worker taking a frozen pick's stills is done with the
    // capture service.
    std::shared_future<void> stillsTaken_;
    std::vector<std::unique_ptr<RegionOverlay>> overlays_;
};
