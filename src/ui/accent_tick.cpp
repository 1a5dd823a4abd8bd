#include "ui/accent_tick.h"

AccentTick& AccentTick::shared() {
    static AccentTick* const instance = new AccentTick;  // lives as long as the process
    return *instance;
}

void AccentTick::advance() {
    ++version_;
    Q_EMIT versionChanged(version_);
}
