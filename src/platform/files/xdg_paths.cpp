/*
 * Builds the application's folder paths from the XDG environment variables. Apart from the runtime
 * folder, each base comes from fromEnvironment(), which falls back to a place under the home
 * folder, and the other functions append their own parts to it.
 */
#include "platform/files/xdg_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace XdgPaths {
namespace {

const QString kAppFolder = QStringLiteral("Tamsel");

// An unset, empty or relative value counts as absent: XDG_CACHE_HOME=cache gives .cache under the
// home folder, while /tmp/c/ is used as /tmp/c.
QString fromEnvironment(const char* variable, const QString& fallbackUnderHome) {
    const QString configured = QString::fromLocal8Bit(qgetenv(variable));
    if (QDir::isAbsolutePath(configured)) return QDir::cleanPath(configured);
    return QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
}

}  // namespace

QString appData() { return fromEnvironment("XDG_DATA_HOME", QStringLiteral(".local/share")) + QLatin1Char('/') + kAppFolder; }
QString appState() { return fromEnvironment("XDG_STATE_HOME", QStringLiteral(".local/state")) + QLatin1Char('/') + kAppFolder; }
QString appCache() { return fromEnvironment("XDG_CACHE_HOME", QStringLiteral(".cache")) + QLatin1Char('/') + kAppFolder; }
QString groupContainer() { return appData() + QStringLiteral("/group"); }
QString appRuntime() {
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    // Nothing under the home folder stands in for this one, so callers must check for an empty
    // path as topFolders() does.
    if (!QDir::isAbsolutePath(runtime)) return {};
    return QDir::cleanPath(runtime) + QLatin1Char('/') + kAppFolder;
}
QString configHome() { return fromEnvironment("XDG_CONFIG_HOME", QStringLiteral(".config")); }

QStringList topFolders() {
    QStringList tops{appData(), appState(), appCache(), configHome() + QLatin1Char('/') + kAppFolder,
                     configHome() + QStringLiteral("/renholt")};
    if (const QString runtime = appRuntime(); !runtime.isEmpty()) tops.append(runtime);
    return tops;
}

}  // namespace XdgPaths
