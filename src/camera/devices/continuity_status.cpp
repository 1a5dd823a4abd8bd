/*
 * Takes the first phone-like camera in list order, whatever others follow; an empty list gives
 * unavailable.
 */
#include "camera/devices/continuity_status.h"

#include "camera/devices/camera_selection.h"

#include <algorithm>

ContinuityStatus ContinuityStatus::current(const std::vector<CameraDevice>& devices) {
    const auto phone = std::find_if(devices.begin(), devices.end(), CameraSelection::isIPhone);
    return phone == devices.end() ? unavailable() : available(phone->localizedName);
}
