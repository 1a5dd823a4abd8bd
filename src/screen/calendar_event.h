#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// An iCalendar file with one event: an hour from `start`, titled `title`,
// noting that Orlune added it. Times are written in UTC. The title comes
// from text read off the screen, so its control characters (line breaks
// among them) are removed, and libical escapes what the format reserves.
namespace CalendarEvent {

QByteArray ics(const QDateTime& start, const QString& title, const QString& uid,
               const QDateTime& stamp = QDateTime::currentDateTimeUtc());

// The title without control characters.
QString cleanTitle(const QString& title);

inline constexpr const char* kDescription = "Added by Orlune from a screenshot.";

}  // namespace CalendarEvent
