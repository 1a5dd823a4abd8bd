#pragma once

#include <archive.h>
#include <archive_entry.h>

// libarchive, opened the first time an update is staged rather than when the
// application starts. Its functions are called through this table.
struct ArchiveLibrary {
#define ORLUNE_ARCHIVE_FUNCTIONS(X)      \
    X(archive_read_new)                  \
    X(archive_read_support_filter_gzip)  \
    X(archive_read_support_format_tar)   \
    X(archive_read_open_filename)        \
    X(archive_read_next_header)          \
    X(archive_read_data_block)           \
    X(archive_read_free)                 \
    X(archive_error_string)              \
    X(archive_entry_pathname)            \
    X(archive_entry_filetype)            \
    X(archive_entry_perm)                \
    X(archive_entry_symlink)             \
    X(archive_entry_hardlink)            \
    X(archive_entry_size)
#define ORLUNE_ARCHIVE_SLOT(name) decltype(&::name) name = nullptr;
    ORLUNE_ARCHIVE_FUNCTIONS(ORLUNE_ARCHIVE_SLOT)
#undef ORLUNE_ARCHIVE_SLOT
};

// The table; null when the library or one of its functions is missing. Any thread.
const ArchiveLibrary* archiveLibrary();
