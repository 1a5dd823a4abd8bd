#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <optional>

// What desktop widgets read about the library: the current profile's capture
// counts, the time of its last capture and thumbnails of the newest captures.
// Stored as one compact JSON object with the keys "photoCount", "videoCount",
// "lastCapture" (left out when there is none; seconds since 1 January 2001
// UTC as a number) and "recentPaths".
struct WidgetSnapshot {
    qint64 photoCount = 0;
    qint64 videoCount = 0;
    std::optional<QDateTime> lastCapture;
    QStringList recentPaths;

    QByteArray toJson() const;

    // Needs "photoCount", "videoCount" and "recentPaths"; takes "lastCapture"
    // when present. None for anything else.
    static std::optional<WidgetSnapshot> fromJson(const QByteArray& json);

    friend bool operator==(const WidgetSnapshot&, const WidgetSnapshot&) = default;
};

// The current profile's capture statistics, as the widget snapshot takes them.
struct WidgetCounts {
    qint64 photoCount = 0;
    qint64 videoCount = 0;
    std::optional<QDateTime> lastCapture;
};
