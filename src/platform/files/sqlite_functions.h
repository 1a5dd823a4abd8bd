#pragma once

// SQLite, opened the first time a database is, rather than when the process
// starts: the photo library's index is read only once the library is used,
// and the first window needs none of it.
//
// Include this instead of <sqlite3.h>. After it, a call such as
// sqlite3_open_v2() goes through a table filled from the library on first
// use; when it cannot be opened, each call fails in SQLite's own way
// (SQLITE_CANTOPEN, a null text).

#include <sqlite3.h>

#define ORLUNE_SQLITE_FUNCTIONS(X) \
    X(sqlite3_bind_int64) \
    X(sqlite3_bind_null) \
    X(sqlite3_bind_text) \
    X(sqlite3_busy_timeout) \
    X(sqlite3_changes) \
    X(sqlite3_close_v2) \
    X(sqlite3_column_bytes) \
    X(sqlite3_column_int64) \
    X(sqlite3_column_text) \
    X(sqlite3_column_type) \
    X(sqlite3_errmsg) \
    X(sqlite3_exec) \
    X(sqlite3_extended_errcode) \
    X(sqlite3_finalize) \
    X(sqlite3_free) \
    X(sqlite3_open_v2) \
    X(sqlite3_prepare_v2) \
    X(sqlite3_step)

namespace Sqlite {

// One pointer per function, of the function's own type.
struct Functions {
#define ORLUNE_SQLITE_SLOT(name) decltype(&::name) name = nullptr;
    ORLUNE_SQLITE_FUNCTIONS(ORLUNE_SQLITE_SLOT)
#undef ORLUNE_SQLITE_SLOT
};

// The table, filled on the first call (which opens the library); any thread.
const Functions& functions();

}  // namespace Sqlite

#ifndef ORLUNE_SQLITE_TABLE_ONLY
#define sqlite3_bind_int64 ::Sqlite::functions().sqlite3_bind_int64
#define sqlite3_bind_null ::Sqlite::functions().sqlite3_bind_null
#define sqlite3_bind_text ::Sqlite::functions().sqlite3_bind_text
#define sqlite3_busy_timeout ::Sqlite::functions().sqlite3_busy_timeout
#define sqlite3_changes ::Sqlite::functions().sqlite3_changes
#define sqlite3_close_v2 ::Sqlite::functions().sqlite3_close_v2
#define sqlite3_column_bytes ::Sqlite::functions().sqlite3_column_bytes
#define sqlite3_column_int64 ::Sqlite::functions().sqlite3_column_int64
#define sqlite3_column_text ::Sqlite::functions().sqlite3_column_text
#define sqlite3_column_type ::Sqlite::functions().sqlite3_column_type
#define sqlite3_errmsg ::Sqlite::functions().sqlite3_errmsg
#define sqlite3_exec ::Sqlite::functions().sqlite3_exec
#define sqlite3_extended_errcode ::Sqlite::functions().sqlite3_extended_errcode
#define sqlite3_finalize ::Sqlite::functions().sqlite3_finalize
#define sqlite3_free ::Sqlite::functions().sqlite3_free
#define sqlite3_open_v2 ::Sqlite::functions().sqlite3_open_v2
#define sqlite3_prepare_v2 ::Sqlite::functions().sqlite3_prepare_v2
#define sqlite3_step ::Sqlite::functions().sqlite3_step
#endif
