/*
 * Fills a table of libjpeg functions once, on the first call, and hands out that same result,
 * table or null, ever after.
 */
#include "imaging/codecs/jpeg_library.h"

#include "platform/system/lazy_library.h"

#include <memory>

const JpegLibrary* jpegLibrary() {
    static_assert(JPEG_LIB_VERSION == 62, "the library's file name below follows its soname");
    static const LazyLibrary library{"libjpeg.so.62"};
    static const std::unique_ptr<const JpegLibrary> table = [] {
        auto filled = std::make_unique<JpegLibrary>();
        bool complete = true;
// The lookup stands left of && so that one missing function does not skip the later ones.
#define ORLUNE_JPEG_RESOLVE(name) complete = resolveRequiredFunction(library, filled->name, #name) && complete;
        ORLUNE_JPEG_FUNCTIONS(ORLUNE_JPEG_RESOLVE)
#undef ORLUNE_JPEG_RESOLVE
        return complete ? std::unique_ptr<const JpegLibrary>(std::move(filled)) : std::unique_ptr<const JpegLibrary>();
    }();
    return table.get();
}
