#pragma once

#include "menubar/menu_bar_countdown.h"
#include "menubar/menu_bar_models.h"
#include "support/shell/capture_models.h"

#include <QList>

// The models the tray item and its panel are made with: the shared capture
// models in a dark desktop, and a countdown that only counts its beginnings.
struct MenubarModels : CaptureModels {
    MenubarModels();

    MenuBarModels models();

    int countdownRemaining = 0;
    QList<int> countdownsBegun;
    MenuBarCountdown countdown;
};
