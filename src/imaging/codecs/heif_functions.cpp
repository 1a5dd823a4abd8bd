#define ORLUNE_HEIF_TABLE_ONLY
#include "imaging/codecs/heif_functions.h"

#include "platform/system/lazy_library.h"

#include <type_traits>

namespace Heif {
namespace {

// How a function of a library that could not be opened answers.
struct Unavailable {
    template <typename Result>
    static Result value() {
        if constexpr (std::is_same_v<Result, heif_error>)
            return heif_error{heif_error_Unsupported_feature, heif_suberror_Unspecified, "libheif could not be opened"};
        else return Result{};
    }
};

}  // namespace

// Every libheif 1.x is "libheif.so.1".
static_assert((LIBHEIF_NUMERIC_VERSION >> 24) == 1);

const Functions& functions() {
    static const LazyLibrary library{"libheif.so.1"};
    static const Functions table = [] {
        Functions filled;
#define ORLUNE_HEIF_RESOLVE(name) resolveFunction<Unavailable>(library, filled.name, #name);
        ORLUNE_HEIF_FUNCTIONS(ORLUNE_HEIF_RESOLVE)
#undef ORLUNE_HEIF_RESOLVE
        return filled;
    }();
    return table;
}

}  // namespace Heif
