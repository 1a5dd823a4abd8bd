/*
 * Points HOME and four XDG variables into a temporary directory and puts the former values back on
 * destruction. The environment belongs to the whole process, so objects that overlap must end in
 * the reverse order of their making.
 */
#include "support/isolated_home.h"

#include <QDir>

namespace {

constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};

}  // namespace

IsolatedHome::IsolatedHome() {
    // A variable that was not set is kept as nullopt rather than as an empty value, so the
    // destructor knows to unset it again.
    for (const char* variable : kVariables)
        saved_[variable] = qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt;
    const QString home = directory_.path();
    const QDir root(home);
    for (const char* folder : {".config", ".local/share", ".cache", ".local/state", "Pictures"})
        root.mkpath(QString::fromLatin1(folder));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home + QStringLiteral("/.local/state")));
}

IsolatedHome::~IsolatedHome() {
    for (const auto& [variable, value] : saved_) {
        if (value) qputenv(variable.c_str(), *value);
        else qunsetenv(variable.c_str());
    }
}
