/*
 * Gives the process one shared hub, built on first call.
 */
#include "core/preferences_change_hub.h"

PreferencesChangeHub& PreferencesChangeHub::shared() {
    static PreferencesChangeHub hub;
    return hub;
}
