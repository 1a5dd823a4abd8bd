#pragma once

#include <QString>

// Finds a bundled resource file (icons, runner frames, sounds) by its path
// under the resources folder: beside the executable ("resources/…"), in an
// installed tree ("../share/tamsel/resources/…") or in the source tree the
// program was built from (ORLUNE_RESOURCE_DIR). Empty when none has it.
QString resourcePath(const QString& relativePath);
