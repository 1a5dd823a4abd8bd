/*
 * Routes each shortcut either straight to a hook or, for the recording ones, through the
 * application's commands. A posted recording command comes back to the observers set up in the
 * constructor, which run the matching hook only while no screen tab is present. Commands posted
 * from elsewhere meet the same test, so one rule decides who records.
 */
#include "app/shortcut_actions.h"

#include "core/app_commands.h"

ShortcutActions::ShortcutActions(AppCommands& commands, Hooks hooks, QObject* parent)
    : QObject(parent), commands_(commands), hooks_(std::move(hooks)) {
    // Whoever asked, a recording command nobody carries out would end in silence.
    const auto unlessTheTabActs = [this](const std::function<void()>& action) {
        // The action is copied into the observer, while the tab's presence is asked at each
        // command. With the window closed, toggleRecording is posted, screenTabPresent() gives
        // false and the hook runs; with a tab there, nothing happens here.
        return [this, action] {
            if (!hooks_.screenTabPresent()) action();
        };
    };
    commands_.observe(AppNotification::orluneToggleRecording, this, unlessTheTabActs(hooks_.toggleRecording));
    commands_.observe(AppNotification::orluneRecordRegion, this, unlessTheTabActs(hooks_.recordRegion));
    commands_.observe(AppNotification::orluneRecordWindow, this, unlessTheTabActs(hooks_.recordWindow));
}

void ShortcutActions::perform(Hotkeys::Action action) {
    using Action = Hotkeys::Action;
    // Without a default case, the compiler can warn when an action is added but not handled.
    switch (action) {
    case Action::capture: takePhoto(); return;
    case Action::toggleRecording: postToggleRecording(); return;
    case Action::shotRegion: takeShot(Screenshot::Shape::region); return;
    case Action::shotWindow: takeShot(Screenshot::Shape::window); return;
    case Action::shotDisplay: takeShot(Screenshot::Shape::display); return;
    case Action::recordRegion: postRecordRegion(); return;
    case Action::captureBar: toggleCaptureBar(); return;
    case Action::shotScrolling: takeShot(Screenshot::Shape::scrolling); return;
    }
}

void ShortcutActions::takePhoto() { hooks_.takePhoto(); }

// The recording commands go through the commands, so the screen tab carries them out while it is there.
void ShortcutActions::postToggleRecording() { commands_.post(AppNotification::orluneToggleRecording); }
void ShortcutActions::postRecordRegion() { commands_.post(AppNotification::orluneRecordRegion); }

void ShortcutActions::takeShot(Screenshot::Shape shape) { hooks_.takeShot(shape); }

void ShortcutActions::toggleCaptureBar() { hooks_.toggleCaptureBar(); }
