/*
 * Stamps a finished capture with a random id and local time.
 */
#include "core/captured_asset.h"

CapturedAsset CapturedAsset::make(const QString& filePath, Kind kind, CaptureMode mode) {
    return CapturedAsset{QUuid::createUuid(), filePath, kind, QDateTime::currentDateTime(), mode};
}
