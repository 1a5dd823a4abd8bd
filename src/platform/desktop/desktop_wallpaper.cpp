/*
 * Turns GNOME's background setting into the path of an existing local picture. gnomePictureFile
 * runs gsettings through readGsetting and hands the printed text to pictureFileFromSetting, which
 * unquotes and checks it. The caller is blocked while gsettings runs.
 */
#include "platform/desktop/desktop_wallpaper.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QUrl>

Q_LOGGING_CATEGORY(lcWallpaper, "com.renholt.tamsel.backdrop")

namespace {

constexpr int kGsettingsTimeoutMs = 1000;

std::optional<QString> readGsetting(const QString& key) {
    QProcess process;
    process.start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
    // The wait also returns false when gsettings cannot be started, so a desktop without it ends
    // here too.
    if (!process.waitForFinished(kGsettingsTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(100);
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

namespace DesktopWallpaper {

std::optional<QString> pictureFileFromSetting(const QString& value) {
    QString text = value.trimmed();
    // The size check keeps a lone quote from counting as both ends. A value of '' becomes empty
    // and gives nothing.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        text = text.mid(1, text.size() - 2);
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text);
    if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
    const QFileInfo file(url.toLocalFile());
    if (!file.isFile()) return std::nullopt;
    return file.absoluteFilePath();
}

std::optional<QString> gnomePictureFile(ColorScheme scheme) {
    if (scheme == ColorScheme::dark) {
        // An unreadable or unusable dark picture falls through to the plain key, so a dark request
        // may run gsettings twice.
        if (const auto dark = readGsetting(QStringLiteral("picture-uri-dark")))
            if (auto file = pictureFileFromSetting(*dark)) return file;
    }
    const auto value = readGsetting(QStringLiteral("picture-uri"));
    if (!value) {
        qCDebug(lcWallpaper) << "no desktop picture setting";
        return std::nullopt;
    }
    return pictureFileFromSetting(*value);
}

}  // namespace DesktopWallpaper
