/*
 * Builds the text of a calendar file in memory through libical, which is opened at run time. ics()
 * takes the function table from ical(), fills a calendar with one event and returns its text, or
 * an empty array when the library or the text is missing. CaptureInsight::addToCalendar() writes
 * the bytes to disk and treats an empty array as a failure.
 */
#include "screen/calendar_event.h"

#include "platform/system/lazy_library.h"

#include <libical/ical.h>

#include <memory>

namespace {

// libical is opened by the first calendar file written, not when the
// application starts: few launches ever write one. Its functions are called
// through this table.
struct Ical {
// The one list of names, expanded once into the table's slots and once into the lookups, so a
// function added here is both declared and resolved.
#define ORLUNE_ICAL_FUNCTIONS(X)           \
    X(icalcomponent_new)                   \
    X(icalcomponent_free)                  \
    X(icalcomponent_add_property)          \
    X(icalcomponent_add_component)         \
    X(icalcomponent_as_ical_string_r)      \
    X(icalmemory_free_buffer)              \
    X(icaltime_from_timet_with_zone)       \
    X(icaltimezone_get_utc_timezone)       \
    X(icalproperty_new_version)            \
    X(icalproperty_new_prodid)             \
    X(icalproperty_new_uid)                \
    X(icalproperty_new_dtstamp)            \
    X(icalproperty_new_dtstart)            \
    X(icalproperty_new_dtend)              \
    X(icalproperty_new_summary)            \
    X(icalproperty_new_description)
// decltype takes the type from libical's header without using the function: calls are checked by
// the compiler, yet the slots need nothing linked.
#define ORLUNE_ICAL_SLOT(name) decltype(&::name) name = nullptr;
    ORLUNE_ICAL_FUNCTIONS(ORLUNE_ICAL_SLOT)
#undef ORLUNE_ICAL_SLOT
};

// The table, or null when the library or one of its functions is missing (a
// calendar file is then not written at all rather than written half).
const Ical* ical() {
    static_assert(ICAL_MAJOR_VERSION == 3, "the library's file name below follows its major version");
    static const LazyLibrary library{"libical.so.3"};
    // Filled on first use, while other threads that arrive wait. A failure is kept as well: later
    // calls get null without trying again.
    static const std::unique_ptr<const Ical> table = [] {
        auto filled = std::make_unique<Ical>();
        bool complete = true;
// The lookup stands left of &&, so the remaining names are still looked up after one has failed.
#define ORLUNE_ICAL_RESOLVE(name) complete = resolveRequiredFunction(library, filled->name, #name) && complete;
        ORLUNE_ICAL_FUNCTIONS(ORLUNE_ICAL_RESOLVE)
#undef ORLUNE_ICAL_RESOLVE
        return complete ? std::unique_ptr<const Ical>(std::move(filled)) : nullptr;
    }();
    return table.get();
}

// Goes by seconds since the epoch, so the zone of `moment` does not matter: 14:00 at UTC+2 is
// written as 12:00 UTC. Milliseconds are dropped.
icaltimetype utc(const Ical& api, const QDateTime& moment) {
    return api.icaltime_from_timet_with_zone(static_cast<time_t>(moment.toSecsSinceEpoch()), 0,
                                             api.icaltimezone_get_utc_timezone());
}

}  // namespace

QString CalendarEvent::cleanTitle(const QString& title) {
    QString clean;
    clean.reserve(title.size());
    for (const QChar c : title) {
        const auto category = c.category();
        // Unicode gives the line and paragraph separators (U+2028, U+2029) categories of their
        // own, so they are named beside the control characters. What matches is dropped, not
        // replaced: "Room 4", a line break and "Floor 2" become "Room 4Floor 2".
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            continue;
        }
        clean.append(c);
    }
    return clean;
}

QByteArray CalendarEvent::ics(const QDateTime& start, const QString& title, const QString& uid,
                              const QDateTime& stamp) {
    const Ical* found = ical();
    if (!found) return {};
    const Ical& api = *found;
    const auto componentFree = [&api](icalcomponent* component) { api.icalcomponent_free(component); };
    const std::unique_ptr<icalcomponent, decltype(componentFree)> calendar(
        api.icalcomponent_new(ICAL_VCALENDAR_COMPONENT), componentFree);
    if (!calendar) return {};
    // iCalendar requires a version and a product id in a calendar, and a UID and a stamp in an
    // event.
    api.icalcomponent_add_property(calendar.get(), api.icalproperty_new_version("2.0"));
    api.icalcomponent_add_property(calendar.get(), api.icalproperty_new_prodid("-//Renholt//Orlune//EN"));

    // Handed to the calendar, which frees it with itself.
    icalcomponent* event = api.icalcomponent_new(ICAL_VEVENT_COMPONENT);
    const QByteArray uidBytes = uid.toUtf8();
    const QByteArray summary = cleanTitle(title).toUtf8();
    api.icalcomponent_add_property(event, api.icalproperty_new_uid(uidBytes.constData()));
    api.icalcomponent_add_property(event, api.icalproperty_new_dtstamp(utc(api, stamp)));
    api.icalcomponent_add_property(event, api.icalproperty_new_dtstart(utc(api, start)));
    // In seconds, so an event at 23:30 UTC ends at 00:30 the next day.
    api.icalcomponent_add_property(event, api.icalproperty_new_dtend(utc(api, start.addSecs(3600))));
    api.icalcomponent_add_property(event, api.icalproperty_new_summary(summary.constData()));
    api.icalcomponent_add_property(event, api.icalproperty_new_description(kDescription));
    // From here on the calendar owns the event; a return added between its creation and this line
    // would leak it.
    api.icalcomponent_add_component(calendar.get(), event);

    // The _r variant returns a buffer that is ours to free, through libical's own function, once
    // the bytes are copied.
    char* text = api.icalcomponent_as_ical_string_r(calendar.get());
    if (!text) return {};
    QByteArray bytes(text);
    api.icalmemory_free_buffer(text);
    return bytes;
}
