#include "imaging/vision/vision_module.h"

#include "platform/lazy_library.h"

const VisionModule* VisionModule::loaded() {
    static const LazyLibrary library{ORLUNE_VISION_MODULE_FILE};
    static const VisionModule* const module = [] {
        using Entry = const VisionModule* (*)();
        const auto entry = reinterpret_cast<Entry>(library.function(ORLUNE_VISION_MODULE_ENTRY));
        return entry ? entry() : nullptr;
    }();
    return module;
}
