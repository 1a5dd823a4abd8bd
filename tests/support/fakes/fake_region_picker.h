#pragma once

#include "screen/region_picking.h"

#include <optional>
#include <vector>

// A picker without overlays: it keeps each pick's arguments, and the test
// ends the pending pick with a selection or a cancel.
class FakeRegionPicker final : public RegionPicking {
public:
    struct Pick {
        bool frozen;
        Confirmation confirm;
    };

    void pick(bool frozen, const Confirmation& confirm, Completion completion) override {
        if (pending_) return;  // one pick at a time, as the real picker
        picks.push_back({frozen, confirm});
        pending_ = std::move(completion);
    }

    bool isPicking() const { return static_cast<bool>(pending_); }

    // Ends the pending pick; nothing when none is pending.
    void finish(std::optional<Selection> selection) {
        if (!pending_) return;
        Completion completion = std::move(pending_);
        pending_ = nullptr;
        completion(std::move(selection));
    }

    std::vector<Pick> picks;

private:
    Completion pending_;
};
