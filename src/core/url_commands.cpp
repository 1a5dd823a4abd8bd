/*
 * Sends a URL down one of two routes: a command in the table here is posted app-wide, and another
 * shortcut's name goes to the runShortcut hook. handle() tries command() first and shortcut() only
 * when that finds nothing; both get the name from commandName().
 */
#include "core/url_commands.h"

#include "core/shortcut_commands.h"

#include <array>

namespace {

struct CommandRow {
    const char* command;
    AppNotification posts;
};

constexpr std::array kCommands{
    CommandRow{"capture-area", AppNotification::orluneURLCaptureArea},
    CommandRow{"capture-window", AppNotification::orluneURLCaptureWindow},
    CommandRow{"record-screen", AppNotification::orluneToggleRecording},
};

QString trimmedSlashes(QString path) {
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// The command a URL of our scheme names: its host, else its path.
std::optional<QString> commandName(const QUrl& url) {
    if (url.scheme() != QLatin1String("orlune")) return std::nullopt;
    const QString host = url.host();
    return host.isEmpty() ? trimmedSlashes(url.path()) : host;
}

}  // namespace

std::optional<AppNotification> URLCommands::command(const QUrl& url) {
    const auto command = commandName(url);
    if (!command) return std::nullopt;
    for (const CommandRow& row : kCommands) {
        if (*command == QLatin1String(row.command)) return row.posts;
    }
    return std::nullopt;
}

std::optional<Hotkeys::Action> URLCommands::shortcut(const QUrl& url) {
    // The table wins: "record-screen" also names a shortcut action, but gives nothing here because
    // it posts a command.
    if (command(url)) return std::nullopt;
    const auto name = commandName(url);
    return name ? ShortcutCommands::action(*name) : std::nullopt;
}

void URLCommands::handle(const QUrl& url) const {
    const std::optional<AppNotification> notification = command(url);
    if (!notification) {
        // An unset hook must be skipped, since calling an empty std::function throws.
        if (const auto action = shortcut(url); action && hooks_.runShortcut) hooks_.runShortcut(*action);
        return;
    }
    // A request from outside that nobody carries out would end in silence.
    if (*notification == AppNotification::orluneToggleRecording && hooks_.recordingRequestHeard &&
        !hooks_.recordingRequestHeard() && hooks_.recordingRequestUnheard)
        hooks_.recordingRequestUnheard();
    // Posted even when the unheard hook has just run.
    commands_.post(*notification);
}
