#pragma once

#include "ui/controls/choice_capsule.h"

class AppPreferences;

// The grid/list switch of the gallery: two symbol chips bound to the stored
// gallery layout setting; a stored value that names neither lights neither.
class LayoutToggle final : public ChoiceCapsule {
    Q_OBJECT

public:
    explicit LayoutToggle(AppPreferences& preferences, QWidget* parent = nullptr);

    // The lit segment: 0 grid, 1 list, -1 none.
    int litSegment() const { return selected(); }

private:
    void showStored();

    AppPreferences& preferences_;
};
