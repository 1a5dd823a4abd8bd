/*
 * Converts a problem report to JSON and back. toJson and fromJson must agree on every key, and the
 * two date helpers undo each other by shifting with kReferenceOffset. fromJson checks all members
 * before it fills an entry, so the caller gets a complete report or none.
 */
#include "services/problem_reports/feedback_entry.h"

#include <QJsonValue>

#include <cmath>

namespace {

// Half past the first second of 2001 UTC is 978307201500 ms, which gives 978307201.5 - 978307200 =
// 1.5. Earlier moments come out negative.
double referenceSeconds(const QDateTime& moment) {
    return static_cast<double>(moment.toMSecsSinceEpoch()) / 1000.0 -
           static_cast<double>(FeedbackEntry::kReferenceOffset);
}

QDateTime fromReferenceSeconds(double seconds) {
    const double unixSeconds = seconds + static_cast<double>(FeedbackEntry::kReferenceOffset);
    // Rounding absorbs the small error of binary fractions; plain truncation could lose a
    // millisecond between writing and reading.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(unixSeconds * 1000.0)), Qt::UTC);
}

// Keeps a missing or wrongly typed member apart from an empty string, which is accepted.
std::optional<QString> text(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

}  // namespace

QString upperUuid(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QJsonObject FeedbackEntry::toJson() const {
    QJsonObject object{{QStringLiteral("appVersion"), appVersion},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("id"), upperUuid(id)},
                       {QStringLiteral("issue"), issue},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("sent"), sent},
                       {QStringLiteral("submitted"), referenceSeconds(submitted)},
                       {QStringLiteral("systemVersion"), systemVersion}};
    // Without an attachment the key is left out, not written as null, because fromJson refuses
    // null.
    if (attachment) object.insert(QStringLiteral("attachment"), *attachment);
    return object;
}

std::optional<FeedbackEntry> FeedbackEntry::fromJson(const QJsonObject& object) {
    const auto appVersion = text(object, "appVersion");
    const auto email = text(object, "email");
    const auto id = text(object, "id");
    const auto issue = text(object, "issue");
    const auto name = text(object, "name");
    const auto systemVersion = text(object, "systemVersion");
    const QJsonValue sent = object.value(QStringLiteral("sent"));
    const QJsonValue submitted = object.value(QStringLiteral("submitted"));
    const QJsonValue attachment = object.value(QStringLiteral("attachment"));
    if (!appVersion || !email || !id || !issue || !name || !systemVersion || !sent.isBool() || !submitted.isDouble())
        return std::nullopt;
    // Only a missing key means no attachment; null is neither undefined nor a string.
    if (!attachment.isUndefined() && !attachment.isString()) return std::nullopt;
    const QUuid uuid = QUuid::fromString(*id);
    // fromString gives a null UUID for text it cannot read, but it also takes the form in braces,
    // 38 characters long; the length test leaves only the plain one. Lower case passes and is
    // written back in upper case.
    if (uuid.isNull() || id->size() != 36) return std::nullopt;

    FeedbackEntry entry;
    entry.id = uuid;
    entry.name = *name;
    entry.email = *email;
    entry.issue = *issue;
    entry.submitted = fromReferenceSeconds(submitted.toDouble());
    if (attachment.isString()) entry.attachment = attachment.toString();
    entry.appVersion = *appVersion;
    entry.systemVersion = *systemVersion;
    entry.sent = sent.toBool();
    return entry;
}
