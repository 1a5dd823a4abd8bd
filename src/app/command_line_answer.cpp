/*
 * Turns command-line arguments into the text to print, or into nothing when no help or version
 * option is found. The first such option wins: "-h -v" gives the usage text.
 */
#include "app/command_line_answer.h"

#include "core/hotkeys.h"
#include "core/shortcut_commands.h"

namespace {

QString versionText(const QString& version) { return QStringLiteral("orlune %1\n").arg(version); }

QString usageText() {
    QString text = QStringLiteral(
        "Usage: orlune [URL...]\n"
        "Starts Orlune, or hands the URLs to the Orlune already running.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Print this help and exit.\n"
        "  -v, --version  Print the version and exit.\n"
        "\n"
        "URLs:\n");
    for (const Hotkeys::Action action : Hotkeys::kAllActions) {
        // The prefix takes 11 of the 30 columns, so names of up to 18 characters keep a space
        // before the title.
        text += QStringLiteral("  orlune://%1").arg(ShortcutCommands::name(action)).leftJustified(30);
        text += Hotkeys::title(action) + QLatin1Char('\n');
    }
    return text;
}

}  // namespace

std::optional<QString> CommandLineAnswer::forArguments(const QStringList& arguments, const QString& version) {
    for (const QString& argument : arguments) {
        // Whatever follows "--" is not read as an option, so "-- --help" gives no answer.
        if (argument == QLatin1String("--")) break;
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) return versionText(version);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) return usageText();
    }
    return std::nullopt;
}
