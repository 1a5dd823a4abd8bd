/*
 * Reads the small JSON file that describes an install and returns it only when its fields are
 * filled in and its program path stays within the folder. Each refusal becomes a malformed error
 * with its own reason.
 */
#include "updates/install_manifest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qint64 kMostBytes = 64 * 1024;

// A path inside the folder: relative, without "." or ".." steps.
bool staysInside(const QString& path) {
    if (path.isEmpty() || path.startsWith(u'/')) return false;
    const QStringList steps = path.split(u'/');
    // Splitting keeps empty steps, so "bin//orlune" and "bin/" are refused along with "bin/../x",
    // while "bin/orlune" passes.
    return std::none_of(steps.begin(), steps.end(), [](const QString& step) {
        return step.isEmpty() || step == QLatin1String(".") || step == QLatin1String("..");
    });
}

}  // namespace

std::expected<InstallManifest, UpdateError> InstallManifest::read(const QString& root) {
    const auto refused = [](const QString& why) {
        return std::unexpected(UpdateError::malformed(QStringLiteral("The install manifest %1.").arg(why)));
    };
    QFile file(QDir(root).filePath(QLatin1String(kFileName)));
    if (!file.open(QIODevice::ReadOnly)) return refused(QStringLiteral("could not be read"));
    // Checked before reading, so an oversized file is never loaded; exactly 65536 bytes still
    // pass.
    if (file.size() > kMostBytes) return refused(QStringLiteral("is too large"));
    // Broken JSON gives an empty object, and a missing or non-string field an empty string, so
    // both are caught by the checks below.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    InstallManifest manifest{object.value(QLatin1String("name")).toString(),
                             object.value(QLatin1String("version")).toString(),
                             object.value(QLatin1String("arch")).toString(),
                             object.value(QLatin1String("executable")).toString()};
    if (manifest.name.isEmpty() || manifest.version.isEmpty() || manifest.architecture.isEmpty())
        return refused(QStringLiteral("is incomplete"));
    // An empty executable is refused here, not as incomplete.
    if (!staysInside(manifest.executable)) return refused(QStringLiteral("names no program inside the install"));
    return manifest;
}
