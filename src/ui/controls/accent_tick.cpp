/*
 * Raises the counter before emitting, so slots reading version() see the new number.
 */
#include "ui/controls/accent_tick.h"

void AccentTick::advance() {
    ++version_;
    Q_EMIT versionChanged(version_);
}
