/*
 * Turns two URL commands into screenshots: each observer calls take() with its own shape, on an
 * engine held by reference that must outlive the observers.
 */
#include "app/url_capture_commands.h"

#include "core/app_commands.h"
#include "screen/screenshot.h"

UrlCaptureCommands::UrlCaptureCommands(AppCommands& commands, Screenshot& screenshot, QObject* parent)
    : QObject(parent) {
    commands.observe(AppNotification::orluneURLCaptureArea, this,
                     [&screenshot] { screenshot.take(Screenshot::Shape::region); });
    commands.observe(AppNotification::orluneURLCaptureWindow, this,
                     [&screenshot] { screenshot.take(Screenshot::Shape::window); });
}
