#pragma once

#include "core/app_commands.h"
#include "core/hotkeys.h"

#include <QUrl>

#include <functional>
#include <optional>

// The commands that arrive through the "orlune" URL scheme:
// "capture-area", "capture-window" and "record-screen" each post one
// app-wide command; the other system-wide shortcuts' commands
// (ShortcutCommands) run that shortcut. Anything else is ignored without a word.
class URLCommands {
public:
    struct Hooks {
        // Whether a "record-screen" reaches someone who carries it out: the
        // screen tab while it is shown, or a recording under way. Unset: it
        // always does.
        std::function<bool()> recordingRequestHeard;
        // Tells the user, through the desktop, why a "record-screen" that
        // reaches nobody starts nothing.
        std::function<void()> recordingRequestUnheard;
        // Runs a system-wide shortcut's action, as its keys would. Unset:
        // those commands are ignored.
        std::function<void(Hotkeys::Action)> runShortcut;
    };

    explicit URLCommands(AppCommands& commands, Hooks hooks = {}) : commands_(commands), hooks_(std::move(hooks)) {}

    // Acts on the URL.
    void handle(const QUrl& url) const;

    // The command a URL names: its host, else its path without the slashes at
    // either end; nothing for another scheme or a command outside the table.
    static std::optional<AppNotification> command(const QUrl& url);
    // The shortcut a URL's command runs, when it posts no command of its own.
    static std::optional<Hotkeys::Action> shortcut(const QUrl& url);

private:
    AppCommands& commands_;
    Hooks hooks_;
};
