#include "menubar_models.h"

MenubarModels::MenubarModels()
    : CaptureModels(ColorScheme::dark),
      countdown(MenuBarCountdown::Hooks{[this] { return countdownRemaining; },
                                        [this](int seconds) { countdownsBegun.append(seconds); }}) {}

MenuBarModels MenubarModels::models() {
    return {coordinator, recorder,   gallery,  capture,   updates,  library,    profiles,
            preferences, state,      countdown, screenshot, commands, thumbnails, notifications};
}
