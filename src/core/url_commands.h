#pragma once

#include "core/app_commands.h"

#include <QUrl>

#include <optional>

// The commands that arrive through the "orlune" URL scheme:
// "capture-area", "capture-window" and "record-screen". Each posts one
// app-wide command; anything else is ignored without a word.
class URLCommands {
public:
    explicit URLCommands(AppCommands& commands) : commands_(commands) {}

    // Acts on the URL.
    void handle(const QUrl& url) const;

    // The command a URL names: its host, else its path without the slashes at
    // either end; nothing for another scheme or a command outside the table.
    static std::optional<AppNotification> command(const QUrl& url);

private:
    AppCommands& commands_;
};
