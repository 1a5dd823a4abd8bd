// A library opened on first use hands out its functions, and one that cannot
// be opened hands out stand-ins that fail the way the library's own
// functions fail instead of null pointers.
#include "platform/system/lazy_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct FailsWithMinusOne {
    template <typename Result>
    static Result value() {
        if constexpr (std::is_same_v<Result, int>) return -1;
        else return Result{};
    }
};

using Version = const char* (*)();
using Checksum = unsigned long (*)(unsigned long, const unsigned char*, unsigned int);
using Compare = int (*)(const char*, const char*);
using Release = void (*)(void*);

TEST(LazyLibrary, APresentLibraryHandsOutItsFunctions) {
    const LazyLibrary zlib{"libz.so.1"};
    Version version = nullptr;
    resolveFunction<FailsWithMinusOne>(zlib, version, "zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version()[0], '1');  // zlib 1.x answers with its own version text
    Checksum adler = nullptr;
    resolveFunction<FailsWithMinusOne>(zlib, adler, "adler32");
    const unsigned char text[] = "Wikipedia";
    EXPECT_EQ(adler(1, text, 9), 0x11E60398ul);
    EXPECT_TRUE(zlib.error().isEmpty());
}

TEST(LazyLibrary, AMissingLibraryOrFunctionFailsInTheLibrarysOwnWay) {
    struct Case {
        const char* library;
        const char* function;
    };
    for (const Case& missing : {Case{"liborlune-no-such-library.so.7", "anything"}, Case{"libz.so.1", "orlune_no_such"}}) {
        SCOPED_TRACE(std::string(missing.library) + " " + missing.function);
        const LazyLibrary library{missing.library};
        EXPECT_EQ(library.function(missing.function), nullptr);
        Compare compare = nullptr;
        resolveFunction<FailsWithMinusOne>(library, compare, missing.function);
        ASSERT_NE(compare, nullptr);
        EXPECT_EQ(compare("a", "a"), -1);
        Version version = nullptr;
        resolveFunction<FailsWithMinusOne>(library, version, missing.function);
        EXPECT_EQ(version(), nullptr);
        Release release = nullptr;
        resolveFunction<FailsWithMinusOne>(library, release, missing.function);
        release(nullptr);  // does nothing
    }
    EXPECT_FALSE(LazyLibrary{"liborlune-no-such-library.so.7"}.error().isEmpty());
}

}  // namespace
