#pragma once

#include <QByteArray>
#include <QSettings>

#include <optional>

// A QSettings storage format of one JSON object, so that values keep their
// types across runs: Booleans stay Booleans, texts stay texts and numbers stay
// numbers. Keys are stored flat ("group/key" stays one member), sorted and
// indented. A JSON number without a fraction reads back as a 64-bit integer,
// any other number as a double.
namespace JsonSettingsFormat {

// The format registered with QSettings; registered once, on first use.
QSettings::Format format();

// The settings held by a JSON document; nothing when it is not a JSON object.
std::optional<QSettings::SettingsMap> parse(const QByteArray& json);

// The JSON document of the given settings.
QByteArray serialise(const QSettings::SettingsMap& settings);

}  // namespace JsonSettingsFormat
