// The URL commands and the command line one launch hands to the running
// one: the input is a command line, its arguments separated by NUL bytes.
// However many and however long, what is taken is bounded, and each URL
// names at most one thing to do.
#include "core/url_commands.h"
#include "platform/system/launch_arguments.h"
#include "support/fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList arguments;
    for (const QByteArray& argument : line.split('\0')) arguments << QString::fromUtf8(argument);

    const QStringList taken = LaunchArguments::bounded(arguments);
    FUZZ_CHECK(taken.size() <= LaunchArguments::kMaxArguments);
    for (const QString& argument : taken) FUZZ_CHECK(argument.size() <= LaunchArguments::kMaxArgumentLength);

    for (const QUrl& url : LaunchArguments::urls(taken)) {
        FUZZ_CHECK(url.isValid() && !url.scheme().isEmpty());
        const auto command = URLCommands::command(url);
        const auto shortcut = URLCommands::shortcut(url);
        FUZZ_CHECK(!(command && shortcut));
        if (command || shortcut) FUZZ_CHECK(url.scheme() == QLatin1String("orlune"));
    }
    return 0;
}
