#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One file in Recently Deleted. Everything about it is carried in its stored
// name: "<seconds since 1970>__<name before deletion>".
struct TrashEntry {
    QString id;  // the stored name inside the trash folder
    QString url;  // absolute path of the stored file
    QString originalName;
    QDateTime deletedAt;
    bool isVideo = false;
    qint64 bytes = 0;

    // 30 minus the whole days since deletion, 0 from 30 days on, and 30 for
    // an entry stamped in the future.
    int daysRemaining(const QDateTime& now) const;

    friend bool operator==(const TrashEntry&, const TrashEntry&) = default;
};

Q_DECLARE_METATYPE(TrashEntry)
