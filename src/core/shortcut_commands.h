#pragma once

#include "core/hotkeys.h"

#include <QString>

#include <optional>

// The "orlune" URL command of each system-wide shortcut, for a desktop that
// binds keys to commands itself (a Wayland session, whose clients cannot take
// keys from the whole desktop). The three older commands keep their names:
// "record-screen", "capture-area", "capture-window".
class ShortcutCommands {
public:
    // The command's name ("capture-area").
    static QString name(Hotkeys::Action action);
    // The line to bind in the desktop's keyboard settings ("orlune orlune://capture-area").
    static QString commandLine(Hotkeys::Action action);
    // The action a command name stands for.
    static std::optional<Hotkeys::Action> action(const QString& name);
};
