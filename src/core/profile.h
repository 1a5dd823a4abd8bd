#pragma once

#include "core/profile_error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>
#include <vector>

// A named camera profile: who it belongs to, its symbol and accent colour,
// the camera preferences applied to the camera state when the window first
// opens, and counters of the captures made.
struct Profile {
    struct Preferences {
        QString lastMode;  // raw value of a CaptureMode
        bool gridEnabled = false;
        bool levelEnabled = false;
        bool mirrorPreview = true;
        bool mirrorCaptures = false;
        qint64 timerSeconds = 0;
        QString filterID;
        QString format;  // raw value of a PhotoFormat

        friend bool operator==(const Preferences&, const Preferences&) = default;
    };

    struct Stats {
        qint64 photoCount = 0;
        qint64 videoCount = 0;  // camera and screen recordings
        std::optional<QDateTime> lastCapture;
        double totalSessionSeconds = 0;

        friend bool operator==(const Stats&, const Stats&) = default;
    };

    QUuid id;
    QString name;
    QString symbol;
    QString accentHex;
    bool isAdmin = false;
    QDateTime created;
    Preferences preferences;
    Stats stats;

    friend bool operator==(const Profile&, const Profile&) = default;
};

// The JSON form of profiles, shared with other builds of the application:
// UUIDs as 36-character text, dates as seconds since 2001-01-01 00:00:00 UTC,
// every key required except "lastCapture" (absent or null = none), unknown
// keys ignored.
namespace ProfileCoding {

QJsonObject encode(const Profile& profile);
QJsonArray encode(const std::vector<Profile>& profiles);

// The profile of a JSON object, or why it is not one.
std::expected<Profile, ProfileError> decodeProfile(const QJsonValue& value);
// Every profile of a JSON array; the whole list fails when one entry does.
std::expected<std::vector<Profile>, ProfileError> decodeProfiles(const QByteArray& json);

// The date form of the file, both ways.
double referenceSeconds(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);

}  // namespace ProfileCoding
