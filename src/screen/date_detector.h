#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// Finds the first date in a text. English forms, case-insensitive:
//
//   dates   2031-06-12                ISO, also with a time: 2031-06-12T14:30,
//                                     2031-06-12 14:30:05, with Z or +02:00
//           6/12/2031                 month/day/year
//           12 June 2031, 12th Jun    day month [year]
//           June 12, 2031, Jan 1 2020 month day[,] [year]
//           today, tomorrow
//           Friday, next Friday       a weekday: the next one from today on
//                                     (today counts); "next" skips today
//           Friday, 12 June 2031      a weekday before a date: the date
//   times   14:30, 2:30 pm, 9am, 9 a.m.
//           after a date, also "at 9" (a bare hour needs "at")
//
// A date may be followed by a time (", 14:30", " at 9am") or preceded by one
// ("14:30 on 12 June"). A date without a year is in now's year; a date
// without a time stands for 12:00 local; a time without a date is today.
// Months may be written in full or shortened ("Jan", "Sept.").
namespace DateDetector {

// "Now", injected so tests and the insight agree on it.
using Clock = std::function<QDateTime()>;

struct Match {
    QDateTime date;
    qsizetype start = 0;
    qsizetype length = 0;
};

// The first date expression of the text, whenever it lies, in the part
// ExaminedText gives; in time linear in it.
std::optional<Match> firstMatch(const QString& text, const QDateTime& now);

struct Found {
    QDateTime date;
    QString title;
};

// The first date of the text when it is later than now, with its title: the
// line it stands on, trimmed and cut to 80 characters (as a reader counts
// them), else "From a Orlune screenshot".
std::optional<Found> firstDate(const QString& text, const QDateTime& now);

// A line cut to at most `limit` user-perceived characters, trimmed.
QString titleOf(const QString& line, int limit = 80);

}  // namespace DateDetector
