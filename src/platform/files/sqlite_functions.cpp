#define ORLUNE_SQLITE_TABLE_ONLY
#include "platform/files/sqlite_functions.h"

#include "platform/system/lazy_library.h"

#include <type_traits>

namespace Sqlite {
namespace {

// How a function of a library that could not be opened answers: a database
// that cannot be opened, and no row or text.
struct Unavailable {
    template <typename Result>
    static Result value() {
        if constexpr (std::is_same_v<Result, int>) return SQLITE_CANTOPEN;
        else return Result{};
    }
};

}  // namespace

// Every SQLite 3 is "libsqlite3.so.0".
static_assert(SQLITE_VERSION_NUMBER >= 3000000 && SQLITE_VERSION_NUMBER < 4000000);

const Functions& functions() {
    static const LazyLibrary library{"libsqlite3.so.0"};
    static const Functions table = [] {
        Functions filled;
#define ORLUNE_SQLITE_RESOLVE(name) resolveFunction<Unavailable>(library, filled.name, #name);
        ORLUNE_SQLITE_FUNCTIONS(ORLUNE_SQLITE_RESOLVE)
#undef ORLUNE_SQLITE_RESOLVE
        return filled;
    }();
    return table;
}

}  // namespace Sqlite
