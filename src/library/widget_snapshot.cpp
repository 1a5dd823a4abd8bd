/*
 * Turns a widget snapshot into compact JSON and back. Writing shifts the last capture from Unix
 * time to seconds since 2001 and reading adds the same offset back; a required value that is
 * missing or of the wrong type refuses the whole document.
 */
#include "library/widget_snapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Seconds between 1970-01-01 and 2001-01-01, both UTC: widget readers count
// time from 2001.
constexpr double kReferenceDateOffset = 978307200.0;

const QString kPhotoCount = QStringLiteral("photoCount");
const QString kVideoCount = QStringLiteral("videoCount");
const QString kLastCapture = QStringLiteral("lastCapture");
const QString kRecentPaths = QStringLiteral("recentPaths");

// A missing key arrives as an undefined value and is refused like a string; 3.0 passes as 3, while
// 3.5 gives none.
std::optional<qint64> integer(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    return qint64(number);
}

}  // namespace

QByteArray WidgetSnapshot::toJson() const {
    QJsonObject object;
    object.insert(kPhotoCount, photoCount);
    object.insert(kVideoCount, videoCount);
    // One second into 2001 is 978307201000 ms since 1970, written as 1; an invalid date is left
    // out like an absent one.
    if (lastCapture && lastCapture->isValid())
        object.insert(kLastCapture, double(lastCapture->toMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset);
    object.insert(kRecentPaths, QJsonArray::fromStringList(recentPaths));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<WidgetSnapshot> WidgetSnapshot::fromJson(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const auto photos = integer(object.value(kPhotoCount));
    const auto videos = integer(object.value(kVideoCount));
    const QJsonValue paths = object.value(kRecentPaths);
    if (!photos || !videos || !paths.isArray()) return std::nullopt;
    WidgetSnapshot snapshot;
    snapshot.photoCount = *photos;
    snapshot.videoCount = *videos;
    for (const QJsonValue& path : paths.toArray()) {
        if (!path.isString()) return std::nullopt;
        snapshot.recentPaths.append(path.toString());
    }
    // An explicit null counts as no last capture, just like a missing key.
    const QJsonValue last = object.value(kLastCapture);
    if (last.isDouble()) {
        const double seconds = last.toDouble() + kReferenceDateOffset;
        // Rounded, because double arithmetic can leave the product just under a whole millisecond,
        // which a plain cast would cut down by one.
        snapshot.lastCapture = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
    } else if (!last.isUndefined() && !last.isNull()) {
        return std::nullopt;
    }
    return snapshot;
}
