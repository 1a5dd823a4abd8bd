/*
 * Finds the picture of an icon variant, shows it as the application's window icon and remembers
 * the choice. At launch the stored variant is put back without a switcher object; later changes go
 * through select(), which applies first and stores only after that succeeded. Both paths check the
 * picture with readableIconFile() before touching the icon.
 */
#include "core/icon_switcher.h"

#include "core/app_preferences.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"
#include "platform/system/resource_locator.h"

#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>

namespace {

// Decodes the whole picture, since a file can exist and still be damaged; QIcon itself would
// report no error for it.
std::expected<QString, IconError> readableIconFile(AppIcon icon, const QString& iconsFolder) {
    const QString file = IconSwitcher::iconFile(icon, iconsFolder);
    if (file.isEmpty() || QImageReader(file).read().isNull()) return std::unexpected(IconError::missingFile);
    return file;
}

}  // namespace

QString IconSwitcher::label(AppIcon icon) {
    switch (icon) {
    case AppIcon::midnight: return tr("Midnight");
    case AppIcon::graphite: return tr("Graphite");
    case AppIcon::silver: return tr("Silver");
    case AppIcon::spaceBlue: return tr("Space Blue");
    case AppIcon::rose: return tr("Rose");
    }
    return {};
}

QString IconSwitcher::installedIconsFolder() {
    // Locates the folder through the default variant's SVG, so that file has to be installed with
    // the others; without it the folder fixed at build time is used.
    const QString file = resourcePath(QStringLiteral("Icons/%1.svg").arg(toRaw(defaultVariant())));
    if (!file.isEmpty()) return QFileInfo(file).absolutePath();
    return QStringLiteral(ORLUNE_RESOURCE_DIR "/Icons");
}

QString IconSwitcher::iconFile(AppIcon icon, const QString& iconsFolder) {
    // SVG is tried first and wins when both files exist.
    for (const auto* extension : {".svg", ".png"}) {
        const QString path = QDir(iconsFolder).filePath(toRaw(icon) + QLatin1String(extension));
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

QImage IconSwitcher::iconImage(AppIcon icon, const QString& iconsFolder) {
    const QString file = iconFile(icon, iconsFolder);
    if (file.isEmpty()) return {};
    QImageReader reader(file);
    // Vector pictures are read large enough for any tile they fill.
    if (reader.format() == "svg") reader.setScaledSize(QSize(256, 256));
    return reader.read();
}

void IconSwitcher::applySavedAtLaunch(const AppPreferences& preferences, const QString& iconsFolder) {
    const AppIcon icon = preferences.selectedIcon();
    if (icon == defaultVariant()) return;
    // A picture that does not read is passed over silently, leaving the installed icon and the
    // stored choice.
    const auto file = readableIconFile(icon, iconsFolder);
    if (file) QGuiApplication::setWindowIcon(QIcon(*file));
}

IconSwitcher::IconSwitcher(AppPreferences& preferences, QString iconsFolder, QObject* parent)
    : QObject(parent), preferences_(preferences), iconsFolder_(std::move(iconsFolder)),
      current_(preferences.storedSelectedIcon()) {}

std::expected<void, IconError> IconSwitcher::apply(AppIcon icon) const {
    const auto file = readableIconFile(icon, iconsFolder_);
    if (!file) return std::unexpected(file.error());
    QGuiApplication::setWindowIcon(QIcon(*file));
    return {};
}

void IconSwitcher::select(AppIcon icon) {
    assertMainThread();
    // Nothing is stored or announced until the icon is in place, so a failure changes only the
    // message.
    const auto applied = apply(icon);
    if (!applied) {
        setMessage(errorDescription(applied.error()));
        return;
    }
    preferences_.setSelectedIcon(icon);
    setField(this, current_, std::optional(icon), &IconSwitcher::currentChanged);
    // Clears the sentence of an earlier failure.
    setMessage(QString());
}

void IconSwitcher::setMessage(const QString& message) {
    setField(this, message_, message, &IconSwitcher::messageChanged);
}
