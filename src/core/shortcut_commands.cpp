/*
 * Turns each shortcut action into a command name and a shell line, and a command name back into
 * its action. name() holds the table for both directions: commandLine() puts its result into the
 * URL, and action() searches it in reverse.
 */
#include "core/shortcut_commands.h"

#include <QCoreApplication>
#include <QRegularExpression>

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
    return commandLine(action, QCoreApplication::applicationFilePath());
}

QString ShortcutCommands::commandLine(Hotkeys::Action action, const QString& program) {
    // One arg() call fills both places, so a program path that itself contains "%2" is not
    // substituted again.
    return QStringLiteral("%1 orlune://%2").arg(shellQuoted(program), name(action));
}

QString ShortcutCommands::shellQuoted(const QString& word) {
    // The + makes an empty word fail the match, so it comes out as '' and still counts as a word.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (plain.match(word).hasMatch()) return word;
    QString quoted = word;
    // A single quote ends the quoting, is given escaped, and the quoting starts again.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    // For example, it's becomes 'it'\''s'.
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

std::optional<Hotkeys::Action> ShortcutCommands::action(const QString& name) {
    // An action is found only if it is in kAllActions and has a case in name().
    for (const Hotkeys::Action action : Hotkeys::kAllActions) {
        if (ShortcutCommands::name(action) == name) return action;
    }
    return std::nullopt;
}
