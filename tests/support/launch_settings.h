#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The settings file an application a test starts reads, written before it
// starts: the settings given, and unless they name one, a release feed on a
// closed port of this machine, so that no launched application reaches the
// real feed.
inline bool writeLaunchSettings(const QString& configHome, QJsonObject settings = {}) {
    if (!settings.contains(QStringLiteral("releaseFeed")))
        settings.insert(QStringLiteral("releaseFeed"), QStringLiteral("http://127.0.0.1:1"));
    if (!QDir(configHome).mkpath(QStringLiteral("renholt"))) return false;
    QFile file(configHome + QStringLiteral("/renholt/tamsel.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(QJsonDocument(settings).toJson()) > 0;
}

// The same in the configuration folder of the test's own home.
inline bool writeLaunchSettings(QJsonObject settings = {}) {
    return writeLaunchSettings(qEnvironmentVariable("XDG_CONFIG_HOME"), std::move(settings));
}
