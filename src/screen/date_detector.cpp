/*
 * Finds the first date or time written in a text and turns it into a moment, with the line it
 * stands on as its title. firstMatch searches forward for places where one can begin and tries
 * dateAt, then timeFirstAt, at word starts; both are put together from calendarDateAt, timeAt and
 * patterns pinned to one position. A parsed piece carries the position where it ends, and the next
 * pattern is tried from there. What the text leaves out, such as the year, is filled from the
 * caller's `now`. firstDate keeps the match only if it is still to come.
 */
#include "screen/date_detector.h"

#include "screen/examined_text.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <array>

namespace {

constexpr auto kOptions = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
const QTime kNoon(12, 0);

// Pieces of the patterns. Spaces are horizontal only: a date never runs over
// a line break, so its line is its title.
#define SP R"([ \t]+)"
#define OSP R"([ \t]*)"
// Refuses a piece that runs on into a letter or digit: "12 Marble" is not 12 March. A pattern may
// give up an optional tail to satisfy this, so "12 June 20315" reads as 12 June without a year.
#define END R"((?![\p{L}\p{N}]))"
#define MONTH                                                                                                       \
    R"((?<month>january|february|march|april|may|june|july|august|september|october|november|december|jan|feb|mar|)" \
    R"(apr|jun|jul|aug|sept|sep|oct|nov|dec)\.?)"
#define WEEKDAY R"((?<weekday>monday|tuesday|wednesday|thursday|friday|saturday|sunday))"
#define ORDINAL R"((?:st|nd|rd|th)?)"
#define MERIDIEM R"((?<meridiem>am|pm|a\.m\.|p\.m\.))"

QRegularExpression anchored(const char* pattern) { return QRegularExpression(QString::fromLatin1(pattern), kOptions); }

struct Patterns {
    // Where a date or a time may begin: a digit or the start of one of the
    // words that can begin one. Found with one forward search each, so a text
    // with few of them is passed over at the pattern engine's speed.
    QRegularExpression start = anchored(
        R"(\d|next|mon|tue|wed|thu|fri|sat|sun|jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec|to|at)");
    // A zone is read only behind a time. A tail that does not fit is left unread: "2031-06-12 9am"
    // matches as the date alone, and dateAt then reads the 9am.
    QRegularExpression iso = anchored(
        R"((?<year>\d{4})-(?<monthNumber>\d{2})-(?<day>\d{2}))"
        R"((?:(?:T|[ \t]+)(?<hour>\d{2}):(?<minute>\d{2})(?::(?<second>\d{2})(?:\.\d+)?)?(?<zone>Z|[+\-]\d{2}:?\d{2})?)?)" END);
    QRegularExpression numeric = anchored(R"((?<monthNumber>\d{1,2})/(?<day>\d{1,2})/(?<year>\d{4}))" END);
    QRegularExpression dayMonth = anchored(
        R"((?<day>\d{1,2}))" ORDINAL SP "(?:of" SP ")?" MONTH "(?:,?" SP R"((?<year>\d{4}))" ")?" END);
    QRegularExpression monthDay =
        anchored(MONTH SP R"((?<day>\d{1,2}))" ORDINAL "(?:,?" SP R"((?<year>\d{4}))" ")?" END);
    QRegularExpression relative = anchored(R"((?<word>today|tomorrow))" END);
    QRegularExpression weekday = anchored(R"((?:(?<next>next)[ \t]+)?)" WEEKDAY END);
    // What may stand between a weekday and the date it names.
    QRegularExpression weekdayGap = anchored(R"([ \t]*,?[ \t]*(?:the[ \t]+)?)");
    // A time: "14:30", "2:30 pm", "9am".
    QRegularExpression time = anchored(
        R"((?:(?<hour>\d{1,2}):(?<minute>\d{2})(?::(?<second>\d{2}))?(?:)" OSP MERIDIEM R"()?)" "|"
        R"((?<bareHour>\d{1,2}))" OSP R"((?<meridiem2>am|pm|a\.m\.|p\.m\.)))" END);
    // Between a date and its time.
    QRegularExpression dateTimeGap = anchored(R"((?:[ \t]*,[ \t]*|[ \t]+)(?<at>at[ \t]+)?)");
    // "at 9": a bare hour, only after "at".
    QRegularExpression atHour = anchored(R"((?<hour>\d{1,2}))" END);
    // Before a time standing alone, and between it and a date after it.
    QRegularExpression at = anchored(R"(at[ \t]+)");
    QRegularExpression timeDateGap = anchored(R"((?:[ \t]*,[ \t]*|[ \t]+)(?:on[ \t]+)?)");
};

#undef SP
#undef OSP
#undef END
#undef MONTH
#undef WEEKDAY
#undef ORDINAL
#undef MERIDIEM

const Patterns& patterns() {
    static const Patterns all;
    return all;
}

// The texts matched are well-formed (ExaminedText): the pattern engine's own
// check would read the whole text again at every one of the many places tried.
constexpr auto kChecked = QRegularExpression::DontCheckSubjectStringMatchOption;

// Matches only where the pattern begins exactly at `at`, without searching ahead. Callers chain
// pieces this way, passing the end of one as the start of the next.
QRegularExpressionMatch matchAt(const QRegularExpression& pattern, const QString& text, qsizetype at) {
    return pattern.match(text, at, QRegularExpression::NormalMatch,
                         QRegularExpression::AnchorAtOffsetMatchOption | kChecked);
}

// Looks at the first three letters only, so "Sept" and "September" both give 9. The 0 for an
// unknown name makes a QDate built from it invalid.
int monthNumber(const QString& name) {
    static const std::array<const char*, 12> prefixes{"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString lower = name.toLower();
    for (size_t i = 0; i < prefixes.size(); ++i) {
        if (lower.startsWith(QLatin1String(prefixes[i]))) return static_cast<int>(i) + 1;
    }
    return 0;
}

// Monday is 1 and Sunday 7, as in QDate::dayOfWeek(), so dateAt can subtract one from the other.
int weekdayNumber(const QString& name) {
    static const std::array<const char*, 7> names{"monday", "tuesday",  "wednesday", "thursday",
                                                  "friday", "saturday", "sunday"};
    const QString lower = name.toLower();
    for (size_t i = 0; i < names.size(); ++i) {
        if (lower == QLatin1String(names[i])) return static_cast<int>(i) + 1;
    }
    return 0;
}

// A parsed piece: what it says and where it ends.
struct DatePart {
    QDate date;
    std::optional<QTime> time;
    // Set only by an ISO date whose time names a zone; empty means local time.
    std::optional<QTimeZone> zone;
    // Position just past the last character read, counted from the start of the examined text.
    qsizetype end = 0;
};

struct TimePart {
    QTime time;
    qsizetype end = 0;
};

// Gives nothing for numbers out of range. With am or pm the hour must be 1 to 12, so "14:30 pm" is
// refused; without, 0 to 23.
std::optional<QTime> clockTime(int hour, int minute, int second, const QString& meridiem) {
    if (minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    if (!meridiem.isEmpty()) {
        if (hour < 1 || hour > 12) return std::nullopt;
        const bool afternoon = meridiem.startsWith(u'p', Qt::CaseInsensitive);
        // The remainder turns 12 into 0 before the half day is added: 12 am gives 0, 12 pm gives
        // 12, 2 pm gives 14.
        hour = hour % 12 + (afternoon ? 12 : 0);
    } else if (hour < 0 || hour > 23) {
        return std::nullopt;
    }
    return QTime(hour, minute, second);
}

std::optional<TimePart> timeAt(const QString& text, qsizetype at) {
    const QRegularExpressionMatch match = matchAt(patterns().time, text, at);
    if (!match.hasMatch()) return std::nullopt;
    std::optional<QTime> time;
    // Only one side of the pattern captures: "14:30" fills `hour`, "9am" fills `bareHour`. Seconds
    // not written are an empty capture, which toInt() reads as 0.
    if (match.capturedLength(u"hour") > 0) {
        time = clockTime(match.captured(u"hour").toInt(), match.captured(u"minute").toInt(),
                         match.captured(u"second").toInt(), match.captured(u"meridiem"));
    } else {
        time = clockTime(match.captured(u"bareHour").toInt(), 0, 0, match.captured(u"meridiem2"));
    }
    if (!time) return std::nullopt;
    return TimePart{*time, match.capturedEnd()};
}

// Tries the written forms in turn. Once a form's pattern matches, an impossible date ends the
// attempt instead of passing on to the next form: "13/6/2031" has month 13 and gives nothing.
// Weekdays are left to dateAt.
std::optional<DatePart> calendarDateAt(const QString& text, qsizetype at, const QDateTime& now) {
    const Patterns& p = patterns();
    const QDate today = now.date();
    if (auto match = matchAt(p.iso, text, at); match.hasMatch()) {
        DatePart part{QDate(match.captured(u"year").toInt(), match.captured(u"monthNumber").toInt(),
                            match.captured(u"day").toInt()),
                      std::nullopt, std::nullopt, match.capturedEnd()};
        if (match.capturedLength(u"hour") > 0) {
            part.time = clockTime(match.captured(u"hour").toInt(), match.captured(u"minute").toInt(),
                                  match.captured(u"second").toInt(), {});
            if (!part.time) return std::nullopt;
            if (const QString zone = match.captured(u"zone"); !zone.isEmpty()) {
                if (zone.compare(u"Z", Qt::CaseInsensitive) == 0) {
                    part.zone = QTimeZone::utc();
                } else {
                    // Without the colon the digits stand at fixed places: "+05:30" becomes
                    // "+0530", giving 5 * 3600 + 30 * 60 = 19800 seconds east of UTC.
                    const QString digits = QString(zone).remove(u':');
                    const int sign = digits.startsWith(u'-') ? -1 : 1;
                    const int seconds = sign * (digits.mid(1, 2).toInt() * 3600 + digits.mid(3, 2).toInt() * 60);
                    part.zone = QTimeZone(seconds);
                }
            }
        }
        if (part.date.isValid()) return part;
        return std::nullopt;
    }
    if (auto match = matchAt(p.numeric, text, at); match.hasMatch()) {
        const QDate date(match.captured(u"year").toInt(), match.captured(u"monthNumber").toInt(),
                         match.captured(u"day").toInt());
        if (!date.isValid()) return std::nullopt;
        return DatePart{date, std::nullopt, std::nullopt, match.capturedEnd()};
    }
    for (const QRegularExpression* pattern : {&p.dayMonth, &p.monthDay}) {
        const auto match = matchAt(*pattern, text, at);
        if (!match.hasMatch()) continue;
        // A 29 February written without a year is therefore valid only when now's year is a leap
        // year.
        const int year = match.capturedLength(u"year") > 0 ? match.captured(u"year").toInt() : today.year();
        const QDate date(year, monthNumber(match.captured(u"month")), match.captured(u"day").toInt());
        if (!date.isValid()) return std::nullopt;
        return DatePart{date, std::nullopt, std::nullopt, match.capturedEnd()};
    }
    if (auto match = matchAt(p.relative, text, at); match.hasMatch()) {
        const bool tomorrow = match.captured(u"word").compare(u"tomorrow", Qt::CaseInsensitive) == 0;
        return DatePart{tomorrow ? today.addDays(1) : today, std::nullopt, std::nullopt, match.capturedEnd()};
    }
    return std::nullopt;
}

// A date at `at`, with the time that follows it.
std::optional<DatePart> dateAt(const QString& text, qsizetype at, const QDateTime& now) {
    const Patterns& p = patterns();
    std::optional<DatePart> part;
    if (auto match = matchAt(p.weekday, text, at); match.hasMatch()) {
        // "Friday, 12 June 2031" names the date; "Friday" alone the next Friday.
        const auto gap = matchAt(p.weekdayGap, text, match.capturedEnd());
        // The gap may be empty, so it always matches here. After "next" no date is looked for, and
        // where none is valid the weekday stands alone.
        if (match.capturedLength(u"next") == 0 && gap.hasMatch()) part = calendarDateAt(text, gap.capturedEnd(), now);
        if (!part) {
            const QDate today = now.date();
            // Days until the weekday, 0 to 6; the added 7 keeps the remainder from going negative.
            // On a Wednesday (3), Monday (1) gives (1 - 3 + 7) % 7 = 5. "next" changes only a
            // result of 0, so "next Friday" on a Wednesday is still 2 days away.
            int days = (weekdayNumber(match.captured(u"weekday")) - today.dayOfWeek() + 7) % 7;
            if (days == 0 && match.capturedLength(u"next") > 0) days = 7;
            part = DatePart{today.addDays(days), std::nullopt, std::nullopt, match.capturedEnd()};
        }
    } else {
        part = calendarDateAt(text, at, now);
    }
    if (!part || part->time) return part;

    if (auto gap = matchAt(p.dateTimeGap, text, part->end); gap.hasMatch()) {
        if (auto time = timeAt(text, gap.capturedEnd())) {
            part->time = time->time;
            // The end moves only together with an accepted time: "June 12, lunch" still ends after
            // "12", without the comma.
            part->end = time->end;
        } else if (gap.capturedLength(u"at") > 0) {
            if (auto hour = matchAt(p.atHour, text, gap.capturedEnd()); hour.hasMatch()) {
                if (auto time = clockTime(hour.captured(u"hour").toInt(), 0, 0, {})) {
                    part->time = time;
                    part->end = hour.capturedEnd();
                }
            }
        }
    }
    return part;
}

// A time at `at` ("at" allowed before it), with the date that may follow it.
std::optional<DatePart> timeFirstAt(const QString& text, qsizetype at, const QDateTime& now) {
    const Patterns& p = patterns();
    qsizetype from = at;
    if (auto word = matchAt(p.at, text, at); word.hasMatch()) from = word.capturedEnd();
    const auto time = timeAt(text, from);
    if (!time) return std::nullopt;
    // Today stands until a date is found behind the time: "14:30 on 12 June" replaces it and moves
    // the end past "June".
    DatePart part{now.date(), time->time, std::nullopt, time->end};
    if (auto gap = matchAt(p.timeDateGap, text, time->end); gap.hasMatch()) {
        if (auto date = calendarDateAt(text, gap.capturedEnd(), now); date && !date->time) {
            part.date = date->date;
            part.end = date->end;
        }
    }
    return part;
}

QDateTime moment(const DatePart& part) {
    const QTime time = part.time.value_or(kNoon);
    if (part.zone) return QDateTime(part.date, time, *part.zone);
    return QDateTime(part.date, time);
}

}  // namespace

std::optional<DateDetector::Match> DateDetector::firstMatch(const QString& text, const QDateTime& now) {
    // Positions in the examined part are the same in the text.
    const QString examined = ExaminedText::of(text);
    const qsizetype size = examined.size();
    qsizetype from = 0;
    while (from < size) {
        const QRegularExpressionMatch candidate =
            patterns().start.match(examined, from, QRegularExpression::NormalMatch, kChecked);
        if (!candidate.hasMatch()) break;
        const qsizetype at = candidate.capturedStart();
        from = at + 1;
        // Only at the start of a word: the rest of this one is passed over.
        if (at > 0 && examined.at(at - 1).isLetterOrNumber()) {
            while (from < size && examined.at(from).isLetterOrNumber()) ++from;
            continue;
        }
        // A digit outside the basic plane is stored as two surrogates, and neither counts as a
        // letter or number, so no date begins there.
        if (!examined.at(at).isLetterOrNumber()) continue;
        // In "Marathon at 9am", "Mar" fails at 0, the "at" inside the word is passed over, and the
        // "at" at 9 is taken, giving start 9 and length 6.
        std::optional<DatePart> part = dateAt(examined, at, now);
        if (!part) part = timeFirstAt(examined, at, now);
        if (part) return Match{moment(*part), at, part->end - at};
    }
    return std::nullopt;
}

QString DateDetector::titleOf(const QString& line, int limit) {
    const QString trimmed = line.trimmed();
    // Counts grapheme clusters, so an emoji of several code units is not cut apart. `limit` must
    // be at least 1: the count never equals 0, and the line would stay whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    int count = 0;
    qsizetype cut = trimmed.size();
    while (graphemes.toNextBoundary() != -1) {
        if (++count == limit) {
            cut = graphemes.position();
            break;
        }
    }
    return trimmed.left(cut).trimmed();
}

std::optional<DateDetector::Found> DateDetector::firstDate(const QString& text, const QDateTime& now) {
    const std::optional<Match> match = firstMatch(text, now);
    // Only the first match is judged: a past date at the top of the text gives nothing, even when
    // a later line holds one still to come.
    if (!match || !(match->date > now)) return std::nullopt;
    // On the first line lastIndexOf gives -1, and adding 1 makes it 0. The line is cut from the
    // full text, so it may reach beyond the examined part.
    const qsizetype lineStart = text.lastIndexOf(u'\n', match->start) + 1;
    qsizetype lineEnd = text.indexOf(u'\n', match->start);
    if (lineEnd < 0) lineEnd = text.size();
    QString title = titleOf(text.mid(lineStart, lineEnd - lineStart));
    if (title.isEmpty()) title = QStringLiteral("From a Orlune screenshot");
    return Found{match->date, title};
}
