// The screenshot insight: its link and date detectors, reading a drawn
// screenshot, the order of overlapping examinations, and the calendar file.
#include "screen/calendar_event.h"
#include "screen/capture_insight.h"
#include "screen/date_detector.h"
#include "screen/link_detector.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <atomic>
#include <future>
#include <memory>

namespace {

// Relative texts in the date table are worked out from this instant: "at 11:15" is still ahead on
// the same day, while "today at 9" has already passed.
const QDateTime kNow(QDate(2030, 1, 1), QTime(10, 0));

// With no time zone given, QDateTime takes the values as local time, so the expected dates follow
// the zone of the machine running the test.
QDateTime local(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// Lets the pool's examinations end and delivers what they report.
void settle() {
    // The pool has to end first: what the examinations post to this thread is then already queued
    // when the events are processed. Several rounds are run because an event handled in one round
    // may post another.
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Each line's baseline lies 80 pixels below the one before, the first at y 200, so 32-pixel text
// stays clear of its neighbours.
QImage screenshotWith(const QStringList& lines) {
    QImage image(1920, 1080, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(32);
    painter.setFont(font);
    int y = 200;
    for (const QString& line : lines) {
        painter.drawText(QPoint(160, y), line);
        y += 80;
    }
    return image;
}

struct IcalFree {
    // Freeing the root component frees the whole parsed tree, so the inner components the tests
    // take from it are borrowed and must not be freed or used after it.
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};

// Counts the component itself and then everything nested in it at any depth, so an alarm inside an
// event inside the calendar is found too. libical keeps the position of the walk in the component
// being walked, and each level of the recursion walks its own, so the levels don't disturb one
// another.
int countOf(icalcomponent* calendar, icalcomponent_kind kind) {
    int count = icalcomponent_isa(calendar) == kind ? 1 : 0;
    for (icalcomponent* inner = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); inner;
         inner = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
        count += countOf(inner, kind);
    }
    return count;
}

// The directory is looked up in the environment at each call. One that doesn't exist gives an
// empty list, just as an empty one does.
QStringList eventFiles() {
    return QDir(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/Tamsel/Events"))
        .entryList(QDir::Files | QDir::NoDotAndDotDot);
}

}  // namespace

// ---- Links ----

TEST(InsightDetectors, TheFirstLinkCountsOnlyWhenItIsAWebLink) {
    // The first thing that looks like an address decides: a mail address or an ftp link ends the
    // search with nothing, even when a web link follows. Closing punctuation stays outside the
    // link, a bare host gets http, and scheme and host come out in lower case while the path keeps
    // its case.
    const struct {
        const char* text;
        const char* link;  // none when empty
    } cases[] = {
        {"https://example.org/a.", "https://example.org/a"},
        {"see www.example.org", "http://www.example.org"},
        {"Visit https://example.org/launch today", "https://example.org/launch"},
        {"(docs at example.com/guide)", "http://example.com/guide"},
        {"HTTP://Example.org/Path?q=1, then more", "http://example.org/Path?q=1"},
        {"mail a@b.org or https://x.org", ""},
        {"ftp://x.org then https://y.org", ""},
        {"https://", ""},
        {"version 1.2.3 of the notes.txt", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto link = LinkDetector::firstLink(QString::fromUtf8(c.text));
        if (*c.link == '\0') {
            EXPECT_EQ(link, std::nullopt);
        } else {
            // Ends the test here when there is no link, since the next line dereferences it.
            ASSERT_TRUE(link);
            EXPECT_EQ(link->toString(), QString::fromUtf8(c.link));
        }
    }
}

// ---- Dates ----

TEST(InsightDetectors, TheFirstDateCountsOnlyWhenItIsStillToCome) {
    // A day without a time means noon, and a day without a year or a bare weekday means the next
    // one to come. "next Tuesday", said on a Tuesday, is a week later: 1 January gives 8 January.
    // 6/12/2031 is read month first. A first date that has passed gives nothing even if a later
    // one follows, and so does a day that doesn't exist.
    const struct {
        const char* text;
        std::optional<QDateTime> date;
    } cases[] = {
        {"12 June 2031", local(2031, 6, 12, 12, 0)},
        {"2031-06-12 14:30", local(2031, 6, 12, 14, 30)},
        {"2031-06-12T14:30:00Z", QDateTime(QDate(2031, 6, 12), QTime(14, 30), Qt::UTC)},
        {"tomorrow at 9am", local(2030, 1, 2, 9, 0)},
        {"Launch on 12 June 2031 at 14:30", local(2031, 6, 12, 14, 30)},
        {"June 12, 2031, 2:30 pm", local(2031, 6, 12, 14, 30)},
        {"due 6/12/2031", local(2031, 6, 12, 12, 0)},
        {"Party on March 3rd", local(2030, 3, 3, 12, 0)},
        {"Friday, 12 June 2031", local(2031, 6, 12, 12, 0)},
        {"See you Friday", local(2030, 1, 4, 12, 0)},  // 1 January 2030 is a Tuesday
        {"next Tuesday at 14:30", local(2030, 1, 8, 14, 30)},
        {"at 11:15", local(2030, 1, 1, 11, 15)},
        {"14:30 on 12 June 2031", local(2031, 6, 12, 14, 30)},
        {"today at 9", std::nullopt},
        {"Jan 1 2020 \u2026 12 June 2031", std::nullopt},
        {"31 February 2031", std::nullopt},
        {"room 12 of 40", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = DateDetector::firstDate(QString::fromUtf8(c.text), kNow);
        // Both sides must agree on whether there is a date before either optional is dereferenced
        // below.
        ASSERT_EQ(found.has_value(), c.date.has_value());
        if (found) {
            // QDateTime compares instants, so the row given in UTC matches whichever zone the
            // detector reports it in.
            EXPECT_EQ(found->date, *c.date);
        }
    }
}

// The title is the line holding the date, without the spaces around it. The limit counts
// characters as a reader sees them, not UTF-16 units.
TEST(InsightDetectors, ADatesTitleIsItsLineCutToEightyCharacters) {
    const QString shortLine = QStringLiteral("Launch on 12 June 2031 at 14:30");
    EXPECT_EQ(DateDetector::firstDate(QStringLiteral("Visit us\n  %1  \nBye").arg(shortLine), kNow)->title,
              shortLine);

    QString longLine = QStringLiteral("  Meet on 12 June 2031 ");
    while (longLine.size() < 120) longLine += QStringLiteral("word ");
    // The line is 120 units long with two leading spaces. The expected title is trimmed before the
    // cut, so those spaces take nothing from the eighty.
    longLine = longLine.left(120);
    EXPECT_EQ(DateDetector::firstDate(longLine, kNow)->title, longLine.trimmed().left(80).trimmed());

    // An e with a combining accent is one character.
    const QString accented = QStringLiteral("e\u0301");
    QString line = QStringLiteral("12 June 2031 ");
    while (line.size() < 200) line += accented;
    const QString title = DateDetector::firstDate(line, kNow)->title;
    // "12 June 2031 " is 13 characters of one unit each, which leaves 67 accented ones of two
    // units: 13 + 134 = 147 units for 80 characters.
    EXPECT_EQ(title, line.left(13 + 2 * (80 - 13)));
    // Eighty of the hundred accented characters remain, at two units each.
    EXPECT_EQ(DateDetector::titleOf(accented.repeated(100)).size(), 160);
}

// ---- Examining ----

// The examination's stand-ins; each one left empty is the system's own.
CaptureInsight::Hooks hooks(DateDetector::Clock clock, CaptureInsight::Reader reader = {},
                            CaptureInsight::Opener opener = {}) {
    // The values go by position, so a change to the order of the fields in Hooks has to be
    // followed here.
    return {std::move(clock), std::move(reader), std::move(opener), {}};
}

TEST(InsightExamination, ADrawnScreenshotGivesItsLinkThenItsDate) {
    // The real reading, not in the background: what is read is the question
    // here, and a machine kept busy would hold an idle helper for minutes.
    TextReader::Options options;
    options.background = false;
    CaptureInsight::Hooks reading = CaptureInsight::systemHooks(options);
    // Only the clock is replaced, which keeps 12 June 2031 in the future whenever the test runs.
    reading.clock = [] { return kNow; };
    CaptureInsight insight(std::move(reading));
    QList<QList<ShotFinding>> changes;
    // Connected before the examination starts, so that no report is missed. Each report is kept,
    // which lets the test tell one signal carrying both findings from two carrying one each.
    QObject::connect(&insight, &ShotExamining::findingsChanged,
                     [&](const QList<ShotFinding>& findings) { changes.append(findings); });
    insight.examine(QUuid::createUuid(),
                    screenshotWith({QStringLiteral("Visit https://example.org/launch"),
                                    QStringLiteral("Launch on 12 June 2031 at 14:30")}),
                    {});
    ASSERT_TRUE(spinUntil([&] { return !insight.findings().isEmpty(); }, std::chrono::seconds(60)));
    ASSERT_EQ(insight.findings().size(), 2);
    EXPECT_EQ(insight.findings()[0], ShotFinding::linkFinding(QUrl(QStringLiteral("https://example.org/launch"))));
    EXPECT_EQ(insight.findings()[1],
              ShotFinding::dateFinding(local(2031, 6, 12, 14, 30),
                                                   QStringLiteral("Launch on 12 June 2031 at 14:30")));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first(), insight.findings()) << "the signal carries them";

    // A blank shot has no text: the findings stay.
    const auto before = insight.findings();
    QImage blank(1920, 1080, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    insight.examine(QUuid::createUuid(), blank, {});
    // An unchanged result gives nothing to poll for, so the test waits for the examination to end
    // before it compares.
    settle();
    EXPECT_EQ(insight.findings(), before);
}

TEST(InsightExamination, AnExaminationOvertakenByANewerShotIsDropped) {
    // The older reading is held at this promise until the test lets it go. The state is shared
    // because the reader runs on another thread and, as a std::function, has to be copyable.
    auto letFirstEnd = std::make_shared<std::promise<void>>();
    std::shared_future<void> firstMayEnd = letFirstEnd->get_future().share();
    auto firstBegan = std::make_shared<std::atomic<bool>>(false);
    CaptureInsight insight(hooks([] { return kNow; }, [firstMayEnd, firstBegan](const QImage& image) {
        // The reader tells the two shots apart by their width: the older is one pixel wide, the
        // newer two.
        if (image.width() == 1) {
            *firstBegan = true;
            firstMayEnd.wait();
            return QStringLiteral("https://old.example.org");
        }
        return QStringLiteral("https://new.example.org");
    }));
    // The shots are read one after another: the newer one is taken while
    // the older one is being read, which then ends.
    insight.examine(QUuid::createUuid(), QImage(1, 1, QImage::Format_ARGB32), {});
    // Without this wait the newer shot could arrive before the older reading had begun, and the
    // case of being overtaken halfway would not be tested.
    ASSERT_TRUE(spinUntil([&] { return firstBegan->load(); }));
    insight.examine(QUuid::createUuid(), QImage(2, 2, QImage::Format_ARGB32), {});
    letFirstEnd->set_value();
    ASSERT_TRUE(spinUntil([&] { return !insight.findings().isEmpty(); }));
    // Gives a late report of the older shot the chance to arrive; it would then replace the newer
    // link and fail the checks below.
    settle();
    ASSERT_EQ(insight.findings().size(), 1);
    EXPECT_EQ(insight.findings()[0].url, QUrl(QStringLiteral("https://new.example.org")));
}

// ---- The calendar ----

TEST(InsightCalendar, AnEventOfOneHourIsWrittenAndHandedOver) {
    QUrl opened;
    // The opener records the file instead of starting a calendar program, and its true means the
    // file was accepted.
    CaptureInsight insight(hooks({}, {}, [&](const QUrl& file) {
        opened = file;
        return true;
    }));
    const QDateTime start = local(2031, 6, 12, 14, 30);
    // Comma, semicolon and backslash have to be escaped in iCalendar text. The raw bytes are
    // checked for the escapes, and the parsed summary for the title coming back unchanged.
    const QString title = QStringLiteral("Launch, party; a\\b");
    ASSERT_TRUE(insight.addToCalendar(start, title));
    ASSERT_TRUE(opened.isLocalFile());
    EXPECT_TRUE(opened.toLocalFile().startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + "/Tamsel/Events/"));

    QFile file(opened.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("SUMMARY:Launch\\, party\\; a\\\\b")) << bytes.constData();
    std::unique_ptr<icalcomponent, IcalFree> calendar(icalparser_parse_string(bytes.constData()));
    ASSERT_TRUE(calendar);
    ASSERT_EQ(countOf(calendar.get(), ICAL_VEVENT_COMPONENT), 1);
    icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    const icaltimetype dtstart = icalcomponent_get_dtstart(event);
    const icaltimetype dtend = icalcomponent_get_dtend(event);
    EXPECT_EQ(icaltime_as_timet(dtend) - icaltime_as_timet(dtstart), 3600);
    // icaltime_as_timet converts no zones, so comparing with the start's epoch seconds is right
    // only for a time in UTC.
    EXPECT_TRUE(icaltime_is_utc(dtstart));
    EXPECT_EQ(icaltime_as_timet(dtstart), start.toSecsSinceEpoch());
    EXPECT_STREQ(icalcomponent_get_description(event), "Added by Orlune from a screenshot.");
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_summary(event)), title);
    // The iCalendar standard requires both a UID and a DTSTAMP in each event.
    EXPECT_NE(icalcomponent_get_uid(event), nullptr);
    EXPECT_NE(icalcomponent_get_first_property(event, ICAL_DTSTAMP_PROPERTY), nullptr);
}

TEST(InsightCalendar, TextReadOffTheScreenCannotAddToTheEvent) {
    // The title carries line breaks that would open an alarm of its own, a Unicode line separator
    // and a control character. They are dropped with nothing put in their place, so the pieces run
    // together in the expected summary.
    const QByteArray bytes =
        CalendarEvent::ics(local(2031, 6, 12, 14, 30),
                           QStringLiteral("Launch\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nEND:VALARM\u2028x\x07y"),
                           QStringLiteral("uid-1"));
    std::unique_ptr<icalcomponent, IcalFree> calendar(icalparser_parse_string(bytes.constData()));
    ASSERT_TRUE(calendar);
    EXPECT_EQ(countOf(calendar.get(), ICAL_VEVENT_COMPONENT), 1);
    EXPECT_EQ(countOf(calendar.get(), ICAL_VALARM_COMPONENT), 0);
    // Checked on the raw bytes as well, because another program may parse them differently. A long
    // line that is folded goes on after a space, so folding can't produce this match.
    EXPECT_FALSE(bytes.contains("\nBEGIN:VALARM"));
    icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    EXPECT_STREQ(icalcomponent_get_summary(event), "LaunchBEGIN:VALARMACTION:DISPLAYEND:VALARMxy");
}

TEST(InsightCalendar, ARefusedFileIsRemoved) {
    // An opener that returns false stands for a system that would not open the file; addToCalendar
    // passes the failure on. The check covers the whole directory, so it also needs no event file
    // to be there from before.
    CaptureInsight insight(hooks({}, {}, [](const QUrl&) { return false; }));
    EXPECT_FALSE(insight.addToCalendar(local(2031, 6, 12, 14, 30), QStringLiteral("Launch")));
    EXPECT_TRUE(eventFiles().isEmpty());
}
