#include "app/camera_tab_factory.h"

#include "app/root_view_models.h"

#include <QWidget>

QWidget* makeCameraScreen(const RootViewModels&, std::function<void()>, QWidget* parent) {
    auto* screen = new QWidget(parent);
    screen->setObjectName(QStringLiteral("cameraScreen"));
    return screen;
}
