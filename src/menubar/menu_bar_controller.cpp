#include "menubar/menu_bar_controller.h"

#include "core/app_commands.h"
#include "screen/screen_recorder.h"

#include <QPointer>

MenuBarController::MenuBarController(const Models& models, QObject* parent) : QObject(parent), models_(models) {
    install();
    models_.commands.observe(
        AppNotification::orluneMenuBarIconChanged, this, [this] { refreshIcon(); }, Qt::QueuedConnection);
    connect(&models_.recorder, &ScreenRecorder::isRecordingChanged, this, [this] { refreshIcon(); },
            Qt::QueuedConnection);
}

void MenuBarController::install() {}

void MenuBarController::refreshIcon() {}

void MenuBarController::remove() {}
