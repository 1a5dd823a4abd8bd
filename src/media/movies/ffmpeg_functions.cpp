/*
 * Opens FFmpeg's libraries and fills the table of function pointers behind the header's macros.
 * The macro on this line keeps those call macros out of this file: with them, each name passed to
 * the resolve macro would expand into a call on the table still being filled.
 */
#define ORLUNE_FFMPEG_TABLE_ONLY
#include "media/movies/ffmpeg_functions.h"

#include "platform/system/lazy_library.h"

#include <cerrno>

namespace Ffmpeg {
namespace {

// How a function of libraries that could not be opened answers.
struct Unavailable {
    template <typename Result>
    static Result value() {
        // The choice goes by return type alone: int functions give a negative code, pointers null,
        // other values zero.
        if constexpr (std::is_same_v<Result, int>) return AVERROR(ENOSYS);
        else return Result{};
    }
};

// The major versions come from the headers compiled against, so the struct layouts match the
// libraries opened.
const LazyLibrary& libraries() {
    // Lowest first, as they depend on each other.
    static const LazyLibrary libraries{"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                                       "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
                                       "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
                                       "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                                       "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};
    return libraries;
}

}  // namespace

const Functions& functions() {
    // A static local is initialised once, even when several threads arrive together.
    static const Functions table = [] {
        Functions filled;
#define ORLUNE_FFMPEG_RESOLVE(name) resolveFunction<Unavailable>(libraries(), filled.name, #name);
        ORLUNE_FFMPEG_FUNCTIONS(ORLUNE_FFMPEG_RESOLVE)
#undef ORLUNE_FFMPEG_RESOLVE
        return filled;
    }();
    return table;
}

}  // namespace Ffmpeg
