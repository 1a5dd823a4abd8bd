#include "core/app_preferences.h"

#include "core/capture_file_naming.h"
#include "core/preferences_change_hub.h"
#include "platform/json_settings_format.h"
#include "platform/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcPreferences, "com.renholt.tamsel.preferences")

namespace {

namespace Keys = PreferenceKeys;

std::optional<qint64> asInteger(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long: return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong: {
        const qulonglong number = value.toULongLong();
        if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(number);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // JSON has one number type: a whole number written as 20.0 is still 20.
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
        if (std::fabs(number) > 9007199254740992.0) return std::nullopt;
        return static_cast<qint64>(number);
    }
    default: return std::nullopt;
    }
}

std::optional<double> asReal(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    default: break;
    }
    if (const std::optional<qint64> integer = asInteger(value)) return static_cast<double>(*integer);
    return std::nullopt;
}

QString key(const char* name) { return QString::fromLatin1(name); }

}  // namespace

AppPreferences::AppPreferences(QObject* parent)
    : QObject(parent), filePath_(settingsFilePath()), settings_(filePath_, JsonSettingsFormat::format()) {
    connect(&PreferencesChangeHub::shared(), &PreferencesChangeHub::written, this,
            [this](const QString& settingsFile, const QString& writtenKey) {
                if (settingsFile != filePath_) return;
                Q_EMIT changed(writtenKey);
                Q_EMIT settingsChanged();
            });
    connect(&DesktopColorScheme::shared(), &DesktopColorScheme::changed, this, [this] {
        Q_EMIT changed(QStringLiteral("panelColorScheme"));
        Q_EMIT settingsChanged();
    });
}

QString AppPreferences::settingsFilePath() { return XdgPaths::configHome() + QStringLiteral("/renholt/tamsel.json"); }

QString AppPreferences::containerSettingsFilePath() {
    return QDir::homePath() + QStringLiteral("/.var/app/com.renholt.tamsel/config/renholt/tamsel.json");
}

void AppPreferences::migrateFromContainer() {
    QSettings settings(settingsFilePath(), JsonSettingsFormat::format());
    const QVariant migrated = settings.value(key(Keys::migratedFromContainer));
    if (migrated.typeId() == QMetaType::Bool && migrated.toBool()) return;

    // Marked before the import is tried, so that it is tried once per user.
    settings.setValue(key(Keys::migratedFromContainer), true);
    settings.sync();

    QFile containerFile(containerSettingsFilePath());
    if (!containerFile.open(QIODevice::ReadOnly)) return;
    const std::optional<QSettings::SettingsMap> imported = JsonSettingsFormat::parse(containerFile.readAll());
    if (!imported) {
        qCInfo(lcPreferences) << "The sandboxed build's settings could not be read; nothing imported";
        return;
    }
    int copied = 0;
    for (auto entry = imported->begin(); entry != imported->end(); ++entry) {
        if (settings.contains(entry.key())) continue;
        settings.setValue(entry.key(), entry.value());
        ++copied;
    }
    settings.sync();
    qCInfo(lcPreferences) << "Imported" << copied << "setting(s) of the sandboxed build";
}

void AppPreferences::migrateMenuBarIcon() {
    const QString stored = menuBarIconName();
    if (menuBarIconFromRaw(stored)) return;
    const std::optional<RetiredMenuBarIcon> replacement = retiredMenuBarIcon(stored);
    if (!replacement) return;
    setMenuBarIconName(toRaw(replacement->icon));
    setMenuBarFacesLeft(replacement->facesLeft);
}

// ---- Typed reads and writes ----

QVariant AppPreferences::storedValue(const QString& storedKey) const { return settings_.value(storedKey); }

bool AppPreferences::readBool(const char* name, bool fallback) const {
    const QVariant value = settings_.value(key(name));
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

QString AppPreferences::readText(const char* name, const QString& fallback) const {
    const QVariant value = settings_.value(key(name));
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

qint64 AppPreferences::readInteger(const char* name, qint64 fallback) const {
    return asInteger(settings_.value(key(name))).value_or(fallback);
}

double AppPreferences::readReal(const char* name, double fallback) const {
    return asReal(settings_.value(key(name))).value_or(fallback);
}

void AppPreferences::write(const char* name, const QVariant& value) {
    settings_.setValue(key(name), value);
    settings_.sync();
    if (settings_.status() != QSettings::NoError)
        qCWarning(lcPreferences) << "Could not save the setting" << name << "to" << filePath_;
    Q_EMIT PreferencesChangeHub::shared().written(filePath_, key(name));
}

// ---- The settings ----

bool AppPreferences::hasOnboarded() const { return readBool(Keys::hasOnboarded, false); }
void AppPreferences::setHasOnboarded(bool value) { write(Keys::hasOnboarded, value); }

QString AppPreferences::deleteScopeRaw() const { return readText(Keys::deleteScope, toRaw(DeleteScope::orluneOnly)); }
void AppPreferences::setDeleteScopeRaw(const QString& value) { write(Keys::deleteScope, value); }

qint64 AppPreferences::burstLimitRaw() const { return readInteger(Keys::burstLimit, 20); }
void AppPreferences::setBurstLimitRaw(qint64 value) { write(Keys::burstLimit, QVariant::fromValue(value)); }

QString AppPreferences::backdropChoice() const { return readText(Keys::backdrop, QStringLiteral("plain")); }
void AppPreferences::setBackdropChoice(const QString& value) { write(Keys::backdrop, value); }

QString AppPreferences::runnerTint() const { return readText(Keys::runnerTint, QStringLiteral("system")); }
void AppPreferences::setRunnerTint(const QString& value) { write(Keys::runnerTint, value); }

QString AppPreferences::runnerColour() const { return readText(Keys::runnerColour, QStringLiteral("FFD629")); }
void AppPreferences::setRunnerColour(const QString& value) { write(Keys::runnerColour, value); }

bool AppPreferences::pinnedHoverBlur() const { return readBool(Keys::pinnedHoverBlur, false); }
void AppPreferences::setPinnedHoverBlur(bool value) { write(Keys::pinnedHoverBlur, value); }

QString AppPreferences::accentChoice() const { return readText(Keys::accentChoice, QStringLiteral("orlune")); }
void AppPreferences::setAccentChoice(const QString& value) { write(Keys::accentChoice, value); }

QString AppPreferences::accentCustom() const { return readText(Keys::accentCustom, QStringLiteral("FFD629")); }
void AppPreferences::setAccentCustom(const QString& value) { write(Keys::accentCustom, value); }

QString AppPreferences::appearance() const { return readText(Keys::appearance, QStringLiteral("system")); }
void AppPreferences::setAppearance(const QString& value) { write(Keys::appearance, value); }

bool AppPreferences::menuBarEnabled() const { return readBool(Keys::menuBarEnabled, true); }
void AppPreferences::setMenuBarEnabled(bool value) { write(Keys::menuBarEnabled, value); }

bool AppPreferences::menuBarOnly() const { return readBool(Keys::menuBarOnly, false); }
void AppPreferences::setMenuBarOnly(bool value) { write(Keys::menuBarOnly, value); }

QString AppPreferences::menuBarIconName() const { return readText(Keys::menuBarIcon, toRaw(MenuBarIcon::tamsel)); }
void AppPreferences::setMenuBarIconName(const QString& value) { write(Keys::menuBarIcon, value); }

bool AppPreferences::menuBarFacesLeft() const { return readBool(Keys::menuBarFacesLeft, false); }
void AppPreferences::setMenuBarFacesLeft(bool value) { write(Keys::menuBarFacesLeft, value); }

QString AppPreferences::previewStackName() const {
    return readText(Keys::previewStack, toRaw(PreviewStack::fanned));
}
void AppPreferences::setPreviewStackName(const QString& value) { write(Keys::previewStack, value); }

bool AppPreferences::hidesDesktopIcons() const { return readBool(Keys::hidesDesktopIcons, false); }
void AppPreferences::setHidesDesktopIcons(bool value) { write(Keys::hidesDesktopIcons, value); }

bool AppPreferences::silencesDuringRecording() const { return readBool(Keys::silencesDuringRecording, false); }
void AppPreferences::setSilencesDuringRecording(bool value) { write(Keys::silencesDuringRecording, value); }

bool AppPreferences::menuBarAnimates() const { return readBool(Keys::menuBarAnimates, false); }
void AppPreferences::setMenuBarAnimates(bool value) { write(Keys::menuBarAnimates, value); }

QString AppPreferences::onCloseName() const { return readText(Keys::onClose, toRaw(OnClose::menuBar)); }
void AppPreferences::setOnCloseName(const QString& value) { write(Keys::onClose, value); }

QString AppPreferences::notesShownFor() const { return readText(Keys::notesShownFor, QString()); }
void AppPreferences::setNotesShownFor(const QString& value) { write(Keys::notesShownFor, value); }

QString AppPreferences::navigationPlacement() const {
    return readText(Keys::navigationPlacement, QStringLiteral("top"));
}
void AppPreferences::setNavigationPlacement(const QString& value) { write(Keys::navigationPlacement, value); }

bool AppPreferences::restoreLastTab() const { return readBool(Keys::restoreLastTab, true); }
void AppPreferences::setRestoreLastTab(bool value) { write(Keys::restoreLastTab, value); }

QString AppPreferences::storedTab() const { return readText(Keys::lastTab, QStringLiteral("camera")); }
void AppPreferences::setStoredTab(const QString& value) { write(Keys::lastTab, value); }

bool AppPreferences::screenshotsGoToPhotos() const { return readBool(Keys::screenshotsGoToPhotos, false); }
void AppPreferences::setScreenshotsGoToPhotos(bool value) { write(Keys::screenshotsGoToPhotos, value); }

bool AppPreferences::screenshotCopiesToClipboard() const {
    return readBool(Keys::screenshotCopiesToClipboard, false);
}
void AppPreferences::setScreenshotCopiesToClipboard(bool value) { write(Keys::screenshotCopiesToClipboard, value); }

bool AppPreferences::freezesScreenForRegion() const { return readBool(Keys::freezesScreenForRegion, true); }
void AppPreferences::setFreezesScreenForRegion(bool value) { write(Keys::freezesScreenForRegion, value); }

QString AppPreferences::previewCornerRaw() const {
    return readText(Keys::previewCorner, toRaw(PreviewCorner::bottomRight));
}
void AppPreferences::setPreviewCornerRaw(const QString& value) { write(Keys::previewCorner, value); }

double AppPreferences::previewSeconds() const { return readReal(Keys::previewSeconds, 6.0); }
void AppPreferences::setPreviewSeconds(double value) { write(Keys::previewSeconds, value); }

QString AppPreferences::screenshotPath() const { return readText(Keys::screenshotDirectoryPath, QString()); }
void AppPreferences::setScreenshotPath(const QString& value) { write(Keys::screenshotDirectoryPath, value); }

QString AppPreferences::recordingPath() const { return readText(Keys::recordingDirectoryPath, QString()); }
void AppPreferences::setRecordingPath(const QString& value) { write(Keys::recordingDirectoryPath, value); }

QString AppPreferences::preferredCameraID() const { return readText(Keys::preferredCameraID, QString()); }
void AppPreferences::setPreferredCameraID(const QString& value) { write(Keys::preferredCameraID, value); }

QString AppPreferences::cameraSource() const { return readText(Keys::cameraSource, QStringLiteral("mac")); }
void AppPreferences::setCameraSource(const QString& value) { write(Keys::cameraSource, value); }

QString AppPreferences::productWebsite() const {
    return readText(Keys::productWebsite, QStringLiteral("https://tamsel.renholt.com"));
}
void AppPreferences::setProductWebsite(const QString& value) { write(Keys::productWebsite, value); }

QString AppPreferences::sourceRepository() const {
    return readText(Keys::sourceRepository, QStringLiteral("https://github.com/renholt/tamsel"));
}
void AppPreferences::setSourceRepository(const QString& value) { write(Keys::sourceRepository, value); }

// ---- Derived values ----

QString AppPreferences::chosenFolderOrOutput(const QString& chosenPath) const {
    // The stored path stays as it is, so the folder is used again once it exists again.
    if (!chosenPath.isEmpty() && QFileInfo::exists(chosenPath)) return QDir::cleanPath(chosenPath);
    return Rendering::outputDirectory();
}

QString AppPreferences::screenshotDirectory() const { return chosenFolderOrOutput(screenshotPath()); }

QString AppPreferences::recordingDirectory() const { return chosenFolderOrOutput(recordingPath()); }

ColorScheme AppPreferences::panelColorScheme() const {
    const QString chosen = appearance();
    if (chosen == QLatin1String("light")) return ColorScheme::light;
    if (chosen == QLatin1String("dark")) return ColorScheme::dark;
    return DesktopColorScheme::shared().effective();
}
