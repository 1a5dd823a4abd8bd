#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

// What the examination of the newest screenshot found, as the preview chip
// offers it: a date with a title, or a link.
struct ShotFinding {
    enum class Kind { date, link };

    Kind kind = Kind::link;
    QDateTime date;  // a date finding
    QString title;   // a date finding
    QUrl url;        // a link finding

    static ShotFinding dateFinding(const QDateTime& date, const QString& title) {
        return {Kind::date, date, title, {}};
    }
    static ShotFinding linkFinding(const QUrl& url) { return {Kind::link, {}, {}, url}; }

    friend bool operator==(const ShotFinding&, const ShotFinding&) = default;
};
