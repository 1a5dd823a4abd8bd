#include "updates/update_check.h"

#include "core/app_preferences.h"
#include "platform/json_settings_format.h"

#include <QSettings>

namespace {
constexpr auto kEnabledKey = "checkForUpdates";
constexpr auto kSkippedKey = "skippedVersion";
constexpr auto kOfferedKey = "offeredVersion";
}  // namespace

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent) {}

QString UpdateCheck::currentVersion() {
    const QString version = QStringLiteral(ORLUNE_VERSION);
    return version.isEmpty() ? QStringLiteral("0") : version;
}

void UpdateCheck::setAvailable(std::optional<Release> release) {
    if (release == available_) return;
    available_ = std::move(release);
    Q_EMIT availableChanged();
}

void UpdateCheck::setUpToDate(bool value) {
    if (value == upToDate_) return;
    upToDate_ = value;
    Q_EMIT upToDateChanged();
}

void UpdateCheck::setLastError(std::optional<QString> message) {
    if (message == lastError_) return;
    lastError_ = std::move(message);
    Q_EMIT lastErrorChanged();
}

void UpdateCheck::setInstall(InstallState state) {
    if (state == install_) return;
    install_ = std::move(state);
    Q_EMIT installChanged();
}

void UpdateCheck::setInstalledNotes(std::optional<QString> notes) {
    if (notes == installedNotes_) return;
    installedNotes_ = std::move(notes);
    Q_EMIT installedNotesChanged();
}

void UpdateCheck::setWasExplicitCheck(bool value) {
    if (value == wasExplicitCheck_) return;
    wasExplicitCheck_ = value;
    Q_EMIT wasExplicitCheckChanged();
}

QVariant UpdateCheck::setting(const char* key) const {
    const QSettings settings(AppPreferences::settingsFilePath(), JsonSettingsFormat::format());
    return settings.value(QLatin1String(key));
}

void UpdateCheck::setSetting(const char* key, const QVariant& value) {
    QSettings settings(AppPreferences::settingsFilePath(), JsonSettingsFormat::format());
    settings.setValue(QLatin1String(key), value);
}

bool UpdateCheck::enabled() const {
    const QVariant value = setting(kEnabledKey);
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}
void UpdateCheck::setEnabled(bool value) { setSetting(kEnabledKey, value); }

QString UpdateCheck::skippedVersion() const {
    const QVariant value = setting(kSkippedKey);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
void UpdateCheck::setSkippedVersion(const QString& version) { setSetting(kSkippedKey, version); }

QString UpdateCheck::offeredVersion() const {
    const QVariant value = setting(kOfferedKey);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
void UpdateCheck::setOfferedVersion(const QString& version) { setSetting(kOfferedKey, version); }

QFuture<void> UpdateCheck::performCheck(CheckReason) { return QtFuture::makeReadyFuture(); }

QFuture<void> UpdateCheck::checkNow() {
    setSkippedVersion(QString());
    setWasExplicitCheck(true);
    return performCheck(CheckReason::askedFor);
}

void UpdateCheck::watchForReleases() {
    if (watching_) return;
    watching_ = true;
}

QFuture<void> UpdateCheck::loadNotesForCurrentVersion() { return QtFuture::makeReadyFuture(); }
