/*
 * Lets QSettings keep its data as JSON text. QSettings calls readDevice and writeDevice with an
 * open device, and these pass the whole content through parse and serialise, which need no device
 * and can be used alone. Both directions go through one flat map of keys to QVariant values, and
 * toVariant decides the type a number comes back as.
 */
#include "platform/files/json_settings_format.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace JsonSettingsFormat {
namespace {

QVariant toVariant(const QJsonValue& value) {
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Integers up to 2^53 survive the trip through a double exactly.
        constexpr double kLargestExactInteger = 9007199254740992.0;
        // Both tests must hold: 3.0 becomes the integer 3, while 2.5 has a fraction and 1e16 lies
        // above the limit, so both stay doubles.
        if (std::trunc(number) == number && std::fabs(number) <= kLargestExactInteger)
            return QVariant::fromValue(static_cast<qlonglong>(number));
        return QVariant(number);
    }
    return value.toVariant();
}

bool readDevice(QIODevice& device, QSettings::SettingsMap& settings) {
    const QByteArray content = device.readAll();
    if (content.trimmed().isEmpty()) return true;  // a new, empty file holds no settings
    std::optional<QSettings::SettingsMap> parsed = parse(content);
    if (!parsed) return false;
    // Reached only after a successful parse, so a malformed file leaves the caller's map as it
    // was.
    settings = std::move(*parsed);
    return true;
}

bool writeDevice(QIODevice& device, const QSettings::SettingsMap& settings) {
    const QByteArray json = serialise(settings);
    // A short write, or the -1 of a failed one, differs from the size and is reported as failure.
    return device.write(json) == json.size();
}

}  // namespace

QSettings::Format format() {
    // Static because each registerFormat call takes up another of Qt's few custom format slots.
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("json"), &readDevice, &writeDevice, Qt::CaseSensitive);
    return registered;
}

std::optional<QSettings::SettingsMap> parse(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    QSettings::SettingsMap settings;
    const QJsonObject object = document.object();
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (member.value().isNull() || member.value().isUndefined()) continue;  // no value of any type
        settings.insert(member.key(), toVariant(member.value()));
    }
    return settings;
}

QByteArray serialise(const QSettings::SettingsMap& settings) {
    QJsonObject object;
    for (auto entry = settings.begin(); entry != settings.end(); ++entry)
        object.insert(entry.key(), QJsonValue::fromVariant(entry.value()));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

}  // namespace JsonSettingsFormat
