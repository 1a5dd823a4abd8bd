/*
 * Starts the shared capture models in a light colour scheme and bundles them with the window's
 * services, in RootViewModels' order.
 */
#include "shell_models.h"

ShellModels::ShellModels() : CaptureModels(ColorScheme::light) {}

RootViewModels ShellModels::rootViewModels() {
    return {capture,    state,       profiles, library, gallery,  coordinator, recorder,   thumbnails,
            preferences, updates,    hotkeys,  feedback, backend, screenshot, commands, menuActions, menuBar, colours,
            screenCapture, photosBackend, hygiene, startup};
}
