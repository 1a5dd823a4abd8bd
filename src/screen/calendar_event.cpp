#include "screen/calendar_event.h"

#include <libical/ical.h>

#include <memory>

namespace {

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype utc(const QDateTime& moment) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(moment.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

}  // namespace

QString CalendarEvent::cleanTitle(const QString& title) {
    QString clean;
    clean.reserve(title.size());
    for (const QChar c : title) {
        const auto category = c.category();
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
    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Renholt//Orlune//EN"));

    // Handed to the calendar, which frees it with itself.
    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    const QByteArray uidBytes = uid.toUtf8();
    const QByteArray summary = cleanTitle(title).toUtf8();
    icalcomponent_add_property(event, icalproperty_new_uid(uidBytes.constData()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(utc(stamp)));
    icalcomponent_add_property(event, icalproperty_new_dtstart(utc(start)));
    icalcomponent_add_property(event, icalproperty_new_dtend(utc(start.addSecs(3600))));
    icalcomponent_add_property(event, icalproperty_new_summary(summary.constData()));
    icalcomponent_add_property(event, icalproperty_new_description(kDescription));
    icalcomponent_add_component(calendar.get(), event);

    char* text = icalcomponent_as_ical_string_r(calendar.get());
    if (!text) return {};
    QByteArray bytes(text);
    icalmemory_free_buffer(text);
    return bytes;
}
