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
    // The line to bind in the desktop's keyboard settings, as it runs from a
    // shell or a key binding (sway's `exec`, which hands it to sh): the
    // absolute path of the running program, then the URL
    // ("/opt/Orlune/bin/orlune orlune://capture-area").
    static QString commandLine(Hotkeys::Action action);
    // The same line for the program at `program`, quoted when it has to be.
    static QString commandLine(Hotkeys::Action action, const QString& program);
    // `word` as one word of a POSIX shell: unchanged when it holds only
    // characters no shell reads specially, else in single quotes.
    static QString shellQuoted(const QString& word);
    // The action a command name stands for.
    static std::optional<Hotkeys::Action> action(const QString& name);
};
