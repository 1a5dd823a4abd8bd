#pragma once

#include <QString>

#include <optional>

// The kind of camera the user prefers: the computer's own or external
// cameras ("mac"), or a phone or tablet used as a camera ("iPhone").
enum class CameraSource { mac, iPhone };

QString toRaw(CameraSource source);

// Exact, case-sensitive match of a stored value; anything else gives nothing.
std::optional<CameraSource> cameraSourceFromRaw(const QString& raw);
