#pragma once

#include <QString>

// Why an application icon could not be put in place.
enum class IconError {
    missingFile,  // its picture is not among the installed files or does not read
};

// The sentence shown under the icons.
QString errorDescription(IconError error);
