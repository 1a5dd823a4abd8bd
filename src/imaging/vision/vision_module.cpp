/*
 * Resolves the module's entry function and calls it once, keeping the answer, null included, for
 * every later call.
 */
#include "imaging/vision/vision_module.h"

#include "platform/system/lazy_library.h"

const VisionModule* VisionModule::loaded() {
    static const LazyLibrary library{ORLUNE_VISION_MODULE_FILE};
    static const VisionModule* const module = [] {
        const VisionModule* (*entry)() = nullptr;
        return resolveRequiredFunction(library, entry, ORLUNE_VISION_MODULE_ENTRY) ? entry() : nullptr;
    }();
    return module;
}
