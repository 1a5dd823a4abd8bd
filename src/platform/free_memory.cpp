#include "platform/free_memory.h"

#include <malloc.h>

namespace FreeMemory {

void returnToSystem() { malloc_trim(0); }

}  // namespace FreeMemory
