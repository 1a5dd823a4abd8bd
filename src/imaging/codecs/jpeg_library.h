#pragma once

// libjpeg(-turbo), opened the first time a JPEG is written through it rather
// than when the process starts: the first window writes no JPEG. Its
// functions are called through this table.
//
// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

struct JpegLibrary {
#define ORLUNE_JPEG_FUNCTIONS(X) \
    X(jpeg_std_error)            \
    X(jpeg_CreateCompress)       \
    X(jpeg_set_defaults)         \
    X(jpeg_set_colorspace)       \
    X(jpeg_set_quality)          \
    X(jpeg_start_compress)       \
    X(jpeg_write_raw_data)       \
    X(jpeg_write_icc_profile)    \
    X(jpeg_finish_compress)      \
    X(jpeg_destroy_compress)
#define ORLUNE_JPEG_SLOT(name) decltype(&::name) name = nullptr;
    ORLUNE_JPEG_FUNCTIONS(ORLUNE_JPEG_SLOT)
#undef ORLUNE_JPEG_SLOT
};

// The table; null when the library or one of its functions is missing. Any thread.
const JpegLibrary* jpegLibrary();
