#include "app/shortcut_actions.h"

#include "core/app_commands.h"

#include <QPointer>

ShortcutActions::ShortcutActions(AppCommands& commands, Hooks hooks, QObject* parent)
    : QObject(parent), commands_(commands), hooks_(std::move(hooks)) {
    // Whoever asked, a recording command nobody carries out would end in silence.
    const auto unlessTheTabActs = [this](const std::function<void()>& action) {
        return [this, action] {
            if (!hooks_.screenTabPresent()) action();
        };
    };
    commands_.observe(AppNotification::orluneToggleRecording, this, unlessTheTabActs(hooks_.toggleRecording));
    commands_.observe(AppNotification::orluneRecordRegion, this, unlessTheTabActs(hooks_.recordRegion));
    commands_.observe(AppNotification::orluneRecordWindow, this, unlessTheTabActs(hooks_.recordWindow));
}

Hotkeys::Handlers ShortcutActions::handlers() {
    using Action = Hotkeys::Action;
    // The shortcuts may outlast this object: a press after it went does nothing.
    const auto guarded = [self = QPointer<ShortcutActions>(this)](std::function<void(ShortcutActions&)> action) {
        return [self, action = std::move(action)] {
            if (self) action(*self);
        };
    };
    const auto shot = [&guarded](Screenshot::Shape shape) {
        return guarded([shape](ShortcutActions& self) { self.hooks_.takeShot(shape); });
    };
    Hotkeys::Handlers handlers;
    handlers[Action::capture] = guarded([](ShortcutActions& self) { self.hooks_.takePhoto(); });
    handlers[Action::toggleRecording] = guarded(
        [](ShortcutActions& self) { self.commands_.post(AppNotification::orluneToggleRecording); });
    handlers[Action::shotRegion] = shot(Screenshot::Shape::region);
    handlers[Action::shotWindow] = shot(Screenshot::Shape::window);
    handlers[Action::shotDisplay] = shot(Screenshot::Shape::display);
    handlers[Action::recordRegion] =
        guarded([](ShortcutActions& self) { self.commands_.post(AppNotification::orluneRecordRegion); });
    handlers[Action::captureBar] = guarded([](ShortcutActions& self) { self.hooks_.toggleCaptureBar(); });
    handlers[Action::shotScrolling] = shot(Screenshot::Shape::scrolling);
    return handlers;
}
