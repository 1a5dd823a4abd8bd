#pragma once

#include <QString>

// The recording time as the pill shows it: whole minutes and the remaining
// whole seconds, "%02d:%02d" ("00:59", "62:05"). Fractions are cut off, and a
// negative or non-finite time shows as "00:00"; minutes are not capped.
QString formatClock(double seconds);
