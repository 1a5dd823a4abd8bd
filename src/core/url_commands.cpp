#include "core/url_commands.h"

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

}  // namespace

std::optional<AppNotification> URLCommands::command(const QUrl& url) {
    if (url.scheme() != QLatin1String("orlune")) return std::nullopt;
    const QString host = url.host();
    const QString command = host.isEmpty() ? trimmedSlashes(url.path()) : host;
    for (const CommandRow& row : kCommands) {
        if (command == QLatin1String(row.command)) return row.posts;
    }
    return std::nullopt;
}

void URLCommands::handle(const QUrl& url) const {
    const std::optional<AppNotification> notification = command(url);
    if (!notification) return;
    // A request from outside that nobody carries out would end in silence.
    if (*notification == AppNotification::orluneToggleRecording && hooks_.recordingRequestHeard &&
        !hooks_.recordingRequestHeard() && hooks_.recordingRequestUnheard)
        hooks_.recordingRequestUnheard();
    commands_.post(*notification);
}
