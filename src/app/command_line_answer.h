#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a launch asked of the command line alone: `--version` or `--help`
// are answered on standard output and the process ends, before anything
// needs a display, the session bus or the running instance.
namespace CommandLineAnswer {

// The text to print for `arguments` (without the program's name), or none
// when the launch is an ordinary one. The first of the two options wins.
std::optional<QString> forArguments(const QStringList& arguments, const QString& version);

}  // namespace CommandLineAnswer
