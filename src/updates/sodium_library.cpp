/*
 * Opens libsodium on the first call and fills one table of its functions, which later calls hand
 * out again, or null again if that first attempt failed.
 */
#include "updates/sodium_library.h"

#include "platform/system/lazy_library.h"

#include <memory>

const SodiumLibrary* sodiumLibrary() {
    static_assert(SODIUM_LIBRARY_VERSION_MAJOR == 10, "the library's file name below follows its soname");
    static const LazyLibrary library{"libsodium.so.23"};
    static const std::unique_ptr<const SodiumLibrary> table = [] {
        auto filled = std::make_unique<SodiumLibrary>();
        bool complete = true;
// The lookup stands left of && so that every name is still tried after an earlier one failed.
#define ORLUNE_SODIUM_RESOLVE(name) complete = resolveRequiredFunction(library, filled->name, #name) && complete;
        ORLUNE_SODIUM_FUNCTIONS(ORLUNE_SODIUM_RESOLVE)
#undef ORLUNE_SODIUM_RESOLVE
        // sodium_init() is safe to call from several threads and more than once.
        if (!complete || filled->sodium_init() < 0) return std::unique_ptr<const SodiumLibrary>();
        return std::unique_ptr<const SodiumLibrary>(std::move(filled));
    }();
    return table.get();
}
