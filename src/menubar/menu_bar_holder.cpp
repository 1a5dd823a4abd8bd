#include "menubar/menu_bar_holder.h"

#include "core/app_preferences.h"
#include "menubar/menu_bar_controller.h"
#include "platform/activation_policy.h"

MenuBarHolder& MenuBarHolder::shared() {
    static MenuBarHolder holder;
    return holder;
}

MenuBarController* MenuBarHolder::controller() const { return controller_; }

void MenuBarHolder::setController(MenuBarController* controller) { controller_ = controller; }

void MenuBarHolder::applyDockVisibility(bool hidden) {
    const bool hasItem = controller_ && controller_->item();
    const auto wanted = hidden && hasItem ? ActivationPolicy::Policy::accessory : ActivationPolicy::Policy::regular;
    auto& policy = ActivationPolicy::instance();
    if (policy.policy() == wanted) return;
    policy.setPolicy(wanted);
    if (wanted == ActivationPolicy::Policy::regular) policy.activate();
}

void MenuBarHolder::syncVisibility() {
    if (!controller_) return;
    if (AppPreferences().menuBarEnabled()) {
        if (controller_->item()) {
            controller_->refreshIcon();
        } else {
            controller_->install();
        }
    } else {
        controller_->remove();
    }
}
