#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One capture file as the gallery lists it.
struct GalleryItem {
    QString url;  // absolute file path; also the item's identity
    QDateTime created;  // content modification time; invalid (sorts last) when unreadable
    bool isVideo = false;
    qint64 bytes = 0;

    const QString& id() const { return url; }

    friend bool operator==(const GalleryItem&, const GalleryItem&) = default;
};

Q_DECLARE_METATYPE(GalleryItem)
