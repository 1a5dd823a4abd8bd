#pragma once

#include "camera/devices/camera_device.h"
#include "core/preference_choices.h"

#include <QString>

#include <optional>
#include <vector>

// The pure rules by which cameras are ordered, told apart and chosen.
namespace CameraSelection {

// Whether a camera name names an iPhone or iPad: "iphone", then "ipad", found
// (case-insensitively) at the start of the name or right after a character
// that is neither a letter nor a digit. "Office iPhone Camera" and "iPad (2)"
// count; "MyiPhone" does not.
bool isIPhoneName(const QString& name);

// A phone or tablet camera: the continuity kind, else by name.
bool isIPhone(const CameraDevice& camera);

// The sort key: 0 external, 1 built-in wide-angle, 2 any other kind, 3 for
// any phone-like camera whatever its kind.
int rank(const CameraDevice& camera);

// Stable sort by rank: cameras of equal rank keep the order they were found in.
std::vector<CameraDevice> ranked(std::vector<CameraDevice> cameras);

// The cameras of that source (phone-like for iPhone, the others for mac), order kept.
std::vector<CameraDevice> matching(const std::vector<CameraDevice>& cameras, CameraSource source);

// The camera `start()` uses: among the cameras of the source the preferred
// one, else the source's first, else the first camera that is not phone-like,
// else the first of all. Nothing when the list is empty.
std::optional<CameraDevice> chooseForStart(const std::vector<CameraDevice>& cameras, CameraSource source,
                                           const QString& preferredID);

// Whether the list holds a camera with that unique id.
bool contains(const std::vector<CameraDevice>& cameras, const QString& uniqueID);

}  // namespace CameraSelection
