#pragma once

#include <QString>

#include <array>
#include <optional>

// The six camera modes, in the order every mode list presents them.
enum class CaptureMode { timeLapse, sloMo, photo, portrait, video, cinematic };

inline constexpr std::array kAllCaptureModes{CaptureMode::timeLapse, CaptureMode::sloMo, CaptureMode::photo,
                                             CaptureMode::portrait,  CaptureMode::video, CaptureMode::cinematic};

// The stored form ("timeLapse", "sloMo", …); also the mode's id.
QString toRaw(CaptureMode mode);

// Exact, case-sensitive match of a raw value; anything else gives nothing and
// the reader chooses its own fallback.
std::optional<CaptureMode> captureModeFromRaw(const QString& raw);

// The display text in capitals ("TIME LAPSE", "SLO-MO", …).
QString label(CaptureMode mode);
