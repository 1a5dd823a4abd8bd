#include "core/orlune_control.h"

static_assert(kAllOrluneControls.size() == 11, "every quick control is listed once");
static_assert(kAllOrluneControls.front() == OrluneControl::flash && kAllOrluneControls.back() == OrluneControl::burst);
