#pragma once

#include "core/capture_mode.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

// One finished capture file, complete on disk when the value is made.
struct CapturedAsset {
    enum class Kind { still, movie };

    QUuid id;
    QString url;  // absolute file path
    Kind kind = Kind::still;
    QDateTime created;
    CaptureMode mode = CaptureMode::photo;

    // A new asset with a fresh random id, created now.
    static CapturedAsset make(const QString& filePath, Kind kind, CaptureMode mode);

    friend bool operator==(const CapturedAsset&, const CapturedAsset&) = default;
};

Q_DECLARE_METATYPE(CapturedAsset)
