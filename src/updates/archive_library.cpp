/*
 * Fills one table of libarchive functions by name on the first call and returns that same result
 * afterwards, so a failed load stays null until the process ends.
 */
#include "updates/archive_library.h"

#include "platform/system/lazy_library.h"

#include <memory>

const ArchiveLibrary* archiveLibrary() {
    static_assert(ARCHIVE_VERSION_NUMBER / 1000000 == 3, "the library's file name below follows its soname");
    static const LazyLibrary library{"libarchive.so.13"};
    static const std::unique_ptr<const ArchiveLibrary> table = [] {
        auto filled = std::make_unique<ArchiveLibrary>();
        bool complete = true;
// The lookup stands left of && so that it runs even after an earlier name failed.
#define ORLUNE_ARCHIVE_RESOLVE(name) complete = resolveRequiredFunction(library, filled->name, #name) && complete;
        ORLUNE_ARCHIVE_FUNCTIONS(ORLUNE_ARCHIVE_RESOLVE)
#undef ORLUNE_ARCHIVE_RESOLVE
        return complete ? std::unique_ptr<const ArchiveLibrary>(std::move(filled)) : nullptr;
    }();
    return table.get();
}
