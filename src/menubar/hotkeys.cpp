#include "menubar/hotkeys.h"

namespace {
constexpr std::array kRawActions{"capture",      "toggleRecording", "shotRegion", "shotWindow",
                                 "shotDisplay",  "recordRegion",    "captureBar", "shotScrolling"};
static_assert(kRawActions.size() == Hotkeys::kAllActions.size());
}  // namespace

QString Hotkeys::toRaw(Action action) {
    return QString::fromLatin1(kRawActions.at(static_cast<std::size_t>(action)));
}

std::optional<Hotkeys::Action> Hotkeys::actionFromRaw(const QString& raw) {
    for (const Action action : kAllActions) {
        if (toRaw(action) == raw) return action;
    }
    return std::nullopt;
}

void Hotkeys::fire(Action action) const {
    if (const auto found = handlers_.find(action); found != handlers_.end() && found->second) found->second();
}

void Hotkeys::registerShortcuts() {}
