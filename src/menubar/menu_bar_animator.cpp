/*
 * Shows the menu bar icon, either still or as a running animation. show() takes the wanted look,
 * has frames() draw its icons once and keep them, and hands the first one to apply_; while a timer
 * runs, tick() steps through the same kept list. The timer's existence is what marks the animation
 * as running.
 */
#include "menubar/menu_bar_animator.h"

#include "core/time_scale.h"

#include <QTimer>

MenuBarAnimator::MenuBarAnimator(Draw draw, Apply apply, QObject* parent)
    : QObject(parent), draw_(std::move(draw)), apply_(std::move(apply)) {}

// Empty lists are kept too, so a look that drew nothing is not tried again until forgetDrawn().
// The returned reference points into rendered_ and ends when that is cleared.
const std::vector<QIcon>& MenuBarAnimator::frames(const Look& look) {
    for (const auto& [key, list] : rendered_) {
        if (key == look) return list;
    }
    std::vector<QIcon> list;
    const int count = frameCount(look.runner);
    for (int i = 0; i < count; ++i) {
        QIcon icon = draw_ ? draw_(look.runner, i, look.recording, look.facingLeft) : QIcon();
        // Null icons are dropped, so a list can be shorter than frameCount(); steps must wrap by
        // the list's size.
        if (!icon.isNull()) list.push_back(std::move(icon));
    }
    rendered_.emplace_back(look, std::move(list));
    return rendered_.back().second;
}

void MenuBarAnimator::show(MenuBarIcon runner, bool recording, bool animating, bool facingLeft,
                           const QString& tint) {
    const Look look{runner, recording, facingLeft, tint};
    if (!animating) {
        stop();
        look_ = look;
        const auto& list = frames(look);
        if (apply_) apply_(list.empty() ? QIcon() : list.front());
        return;
    }
    // The same look already running is left alone, so repeated calls do not disturb its pace.
    if (look_ == look && timer_) return;
    const auto& list = frames(look);
    if (list.empty()) {
        stop();
        if (apply_) apply_(QIcon());
        return;
    }
    // A change of recording, direction or tint keeps the step, so the same runner carries on
    // mid-stride. The new list may be shorter: step 5 of 4 icons shows icon 1.
    if (!look_ || look_->runner != runner) index_ = 0;
    look_ = look;
    if (apply_) apply_(list[size_t(index_) % list.size()]);
    if (timer_) return;
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(TimeScale::milliseconds(kTickMilliseconds / 1000.0));
    connect(timer_.get(), &QTimer::timeout, this, &MenuBarAnimator::tick);
    timer_->start();
}

MenuBarAnimator::~MenuBarAnimator() = default;

void MenuBarAnimator::stop() {
    timer_.reset();
}

void MenuBarAnimator::forgetDrawn() { rendered_.clear(); }

void MenuBarAnimator::tick() {
    if (!look_) {
        stop();
        return;
    }
    const std::vector<QIcon>* list = nullptr;
    for (const auto& [key, frames] : rendered_) {
        if (key == *look_) list = &frames;
    }
    // After forgetDrawn() no list matches the look and the timer ends here; a later show() draws
    // again and starts a new one.
    if (!list || list->empty()) {
        stop();
        return;
    }
    index_ = (index_ + 1) % int(list->size());
    if (apply_) apply_((*list)[size_t(index_)]);
}
