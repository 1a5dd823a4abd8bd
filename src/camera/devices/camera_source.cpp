/*
 * Gives each camera source the text it is stored as and reads it back; both functions must keep
 * the same spellings, or a stored choice is lost.
 */
#include "camera/devices/camera_source.h"

QString toRaw(CameraSource source) {
    switch (source) {
    case CameraSource::mac: return QStringLiteral("mac");
    case CameraSource::iPhone: return QStringLiteral("iPhone");
    }
    return QStringLiteral("mac");
}

std::optional<CameraSource> cameraSourceFromRaw(const QString& raw) {
    if (raw == QLatin1String("mac")) return CameraSource::mac;
    if (raw == QLatin1String("iPhone")) return CameraSource::iPhone;
    return std::nullopt;
}
