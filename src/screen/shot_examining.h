#pragma once

#include "screen/shot_finding.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRegion>
#include <QString>
#include <QUuid>

// Looks for dates and links in each screenshot. The engine names the shot,
// so an examination overtaken by a newer shot can be dropped. Main thread.
class ShotExamining : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // What the newest examination found: at most the link, then the date.
    virtual const QList<ShotFinding>& findings() const = 0;
    virtual void clearFindings() = 0;
    // `leftOut`: the part of the image (in its pixels) not to read, such as
    // our own windows, whose text the application drew itself.
    virtual void examine(const QUuid& shotID, const QImage& image, const QRegion& leftOut) = 0;
    // Hands a one-hour event from `date` to the desktop's calendar; true when
    // it was taken.
    virtual bool addToCalendar(const QDateTime& date, const QString& title) = 0;

Q_SIGNALS:
    void findingsChanged(const QList<ShotFinding>& findings);
};
