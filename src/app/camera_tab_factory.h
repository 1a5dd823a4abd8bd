#pragma once

#include <functional>

class QWidget;
struct RootViewModels;

// Makes the camera tab's screen; `onShowLibrary` switches to the gallery.
QWidget* makeCameraScreen(const RootViewModels& models, std::function<void()> onShowLibrary, QWidget* parent);
