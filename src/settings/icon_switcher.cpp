#include "settings/icon_switcher.h"

#include "core/app_preferences.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>

QString IconSwitcher::iconFile(const QString& name, const QString& iconsFolder) {
    // A stored name is outside input: it may only name a file inside the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.'))) {
        return {};
    }
    for (const auto* extension : {".png", ".svg"}) {
        const QString path = QDir(iconsFolder).filePath(name + QLatin1String(extension));
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

void IconSwitcher::applySavedAtLaunch(const AppPreferences& preferences) {
    const QVariant stored = preferences.storedValue(QStringLiteral("selectedIcon"));
    if (!stored.isValid() || stored.typeId() != QMetaType::QString) return;
    const QString name = stored.toString();
    if (name == QLatin1String("midnight")) return;
    const QString file = iconFile(name, QStringLiteral(ORLUNE_RESOURCE_DIR "/Icons"));
    if (file.isEmpty() || QImageReader(file).read().isNull()) return;
    QApplication::setWindowIcon(QIcon(file));
}
