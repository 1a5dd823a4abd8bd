/*
 * Matches the tray item to its setting, and the application's taskbar presence to whether that
 * item exists. The controller is held weakly, so a destroyed one counts as none.
 */
#include "menubar/menu_bar_holder.h"

#include "core/app_preferences.h"
#include "menubar/menu_bar_controller.h"
#include "platform/desktop/activation_policy.h"

MenuBarHolder::MenuBarHolder(ActivationPolicy& policy, const AppPreferences& preferences)
    : policy_(policy), preferences_(preferences) {}

MenuBarController* MenuBarHolder::controller() const { return controller_; }

void MenuBarHolder::setController(MenuBarController* controller) { controller_ = controller; }

void MenuBarHolder::applyDockVisibility(bool hidden) {
    const bool hasItem = controller_ && controller_->item();
    const auto wanted = hidden && hasItem ? ActivationPolicy::Policy::accessory : ActivationPolicy::Policy::regular;
    // Without a change nothing happens, so repeated calls do not bring the application to the
    // front again.
    if (policy_.policy() == wanted) return;
    policy_.setPolicy(wanted);
    if (wanted == ActivationPolicy::Policy::regular) policy_.activate();
}

void MenuBarHolder::syncVisibility() {
    if (!controller_) return;
    if (preferences_.menuBarEnabled()) {
        // install() returns early when an item exists, so an existing one is refreshed instead.
        if (controller_->item()) {
            controller_->refreshIcon();
        } else {
            controller_->install();
        }
    } else {
        controller_->remove();
    }
}
