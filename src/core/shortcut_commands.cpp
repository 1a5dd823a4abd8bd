#include "core/shortcut_commands.h"

QString ShortcutCommands::name(Hotkeys::Action action) {
    using Action = Hotkeys::Action;
    switch (action) {
    case Action::capture: return QStringLiteral("take-photo");
    case Action::toggleRecording: return QStringLiteral("record-screen");
    case Action::shotRegion: return QStringLiteral("capture-area");
    case Action::shotWindow: return QStringLiteral("capture-window");
    case Action::shotDisplay: return QStringLiteral("capture-display");
    case Action::recordRegion: return QStringLiteral("record-region");
    case Action::captureBar: return QStringLiteral("capture-bar");
    case Action::shotScrolling: return QStringLiteral("capture-scrolling");
    }
    return {};
}

QString ShortcutCommands::commandLine(Hotkeys::Action action) {
    return QStringLiteral("orlune orlune://%1").arg(name(action));
}

std::optional<Hotkeys::Action> ShortcutCommands::action(const QString& name) {
    for (const Hotkeys::Action action : Hotkeys::kAllActions) {
        if (ShortcutCommands::name(action) == name) return action;
    }
    return std::nullopt;
}
