#pragma once

#include "core/hotkeys.h"
#include "settings/settings_screen.h"
#include "support/fakes/fake_global_key_grabber.h"
#include "support/shell/capture_models.h"
#include "ui/controls/colour_panel.h"

// Every model the settings screen is made with: the shared capture models in
// a light desktop, the system-wide shortcuts over a grabber without a display,
// and the application's one colour panel.
struct SettingsModels : CaptureModels {
    SettingsModels() : CaptureModels(ColorScheme::light) {}

    SettingsScreen::Models screenModels() {
        return {state, capture, profiles, library, preferences, updates, hotkeys, colours, commands};
    }

    FakeGlobalKeyGrabber keyGrabber;
    Hotkeys hotkeys{preferences, keyGrabber};
    ColourPanel colours;
};
