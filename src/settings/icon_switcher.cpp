/*
 * Turns a stored icon name into a picture file and makes that picture the application's window
 * icon. Start-up and apply() share readableIconFile(), which admits a listed variant whose picture
 * decodes; select() builds on apply() and stores the name once the icon is set. A refused name
 * therefore changes nothing but the message.
 */
#include "settings/icon_switcher.h"

#include "core/app_preferences.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"
#include "platform/system/resource_locator.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>

namespace {

// The picture is decoded here and thrown away, because QIcon loads a file lazily and would not
// report one that does not read.
std::expected<QString, IconError> readableIconFile(const QString& name, const QString& iconsFolder) {
    // A stored name is outside input: only the offered names reach the disk.
    if (!IconSwitcher::variants().contains(name)) return std::unexpected(IconError::unknownIcon);
    const QString file = IconSwitcher::iconFile(name, iconsFolder);
    if (file.isEmpty() || QImageReader(file).read().isNull()) return std::unexpected(IconError::missingFile);
    return file;
}

}  // namespace

// These names are also the stored values and the file names without extension, so renaming one
// makes choices stored under the old name unknown. The first must stay equal to defaultVariant().
QStringList IconSwitcher::variants() {
    return {QStringLiteral("midnight"), QStringLiteral("graphite"), QStringLiteral("silver"),
            QStringLiteral("space-blue"), QStringLiteral("rose")};
}

QString IconSwitcher::label(const QString& name) {
    QStringList words = QString(name).replace(QLatin1Char('-'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString& word : words) {
        // Two hyphens in a row leave an empty word, which has no first letter to raise.
        if (!word.isEmpty()) word[0] = word[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

// The folder is found through a file expected in it, the default variant's .svg. If that lookup
// gives nothing, the folder fixed at compile time is used.
QString IconSwitcher::installedIconsFolder() {
    const QString file = resourcePath(QStringLiteral("Icons/%1.svg").arg(defaultVariant()));
    if (!file.isEmpty()) return QFileInfo(file).absolutePath();
    return QStringLiteral(ORLUNE_RESOURCE_DIR "/Icons");
}

QString IconSwitcher::iconFile(const QString& name, const QString& iconsFolder) {
    // A stored name is outside input: it may only name a file inside the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.'))) {
        return {};
    }
    // The vector picture wins when a name has both files.
    for (const auto* extension : {".svg", ".png"}) {
        const QString path = QDir(iconsFolder).filePath(name + QLatin1String(extension));
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

QImage IconSwitcher::iconImage(const QString& name, const QString& iconsFolder) {
    const QString file = iconFile(name, iconsFolder);
    if (file.isEmpty()) return {};
    QImageReader reader(file);
    // Vector pictures are read large enough for any tile they fill.
    if (reader.format() == "svg") reader.setScaledSize(QSize(256, 256));
    return reader.read();
}

// Failures pass silently here, as there is no switcher yet to carry a message.
void IconSwitcher::applySavedAtLaunch(const AppPreferences& preferences, const QString& iconsFolder) {
    const QString name = preferences.selectedIcon();
    if (name == defaultVariant()) return;
    const auto file = readableIconFile(name, iconsFolder);
    if (file) QApplication::setWindowIcon(QIcon(*file));
}

IconSwitcher::IconSwitcher(AppPreferences& preferences, QString iconsFolder, QObject* parent)
    : QObject(parent), preferences_(preferences), iconsFolder_(std::move(iconsFolder)),
      current_(preferences.selectedIcon()) {}

// Changes the icon for the running application without storing the name or touching current_;
// select() does both.
std::expected<void, IconError> IconSwitcher::apply(const QString& name) const {
    const auto file = readableIconFile(name, iconsFolder_);
    if (!file) return std::unexpected(file.error());
    QApplication::setWindowIcon(QIcon(*file));
    return {};
}

void IconSwitcher::select(const QString& name) {
    assertMainThread();
    // The icon is tried first, so a failure returns before the preference or current_ is written.
    const auto applied = apply(name);
    if (!applied) {
        setMessage(errorDescription(applied.error()));
        return;
    }
    // Stored before current_ changes, so a slot on currentChanged that reads the preference finds
    // the new name.
    preferences_.setSelectedIcon(name);
    setField(this, current_, name, &IconSwitcher::currentChanged);
    setMessage(QString());
}

void IconSwitcher::setMessage(const QString& message) {
    setField(this, message_, message, &IconSwitcher::messageChanged);
}
