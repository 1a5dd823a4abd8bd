#pragma once

#include "platform/files/json_settings_format.h"

#include <QSettings>
#include <QString>
#include <QVariant>

// Writes `value` under `key` in the settings file of the test's own home, as
// a hand edit or another build would, for values the store never writes
// itself (a choice this build does not know). A store of that file in the
// same process reads it at once, since one process keeps one copy of a
// settings file, but announces nothing.
inline void editSettingByHand(const QString& key, const QVariant& value) {
    QSettings settings(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/renholt/tamsel.json"),
                       JsonSettingsFormat::format());
    settings.setValue(key, value);
    settings.sync();
}
