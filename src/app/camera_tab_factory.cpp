/*
 * Builds the camera screen from the shared view models and the current window's session.
 */
#include "app/camera_tab_factory.h"

#include "app/current_window_session.h"
#include "app/root_view_models.h"
#include "camera_ui/orlune_screen.h"

QWidget* makeCameraScreen(const RootViewModels& models, std::function<void()> onShowLibrary, QWidget* parent) {
    auto* screen = new OrluneScreen(models.capture, models.state, models.profiles, models.coordinator, models.gallery,
                                    models.preferences, models.commands,
                                    windowSession(), parent);
    // With the screen as context object too, the callback is dropped when the screen is destroyed.
    QObject::connect(screen, &OrluneScreen::showLibraryRequested, screen, std::move(onShowLibrary));
    return screen;
}
