// Keeps x265's worker threads on the processors a benchmark claims.
//
// x265 built with libnuma moves each worker thread it starts onto every
// processor of its NUMA node (numa_run_on_node_mask), so a benchmark pinned
// with `taskset`, or pinning itself, encoded HEIF on every processor of the
// machine, and so did the reference tools it started. Every benchmark links
// this library, whose definition comes before libnuma's: the call leaves the
// thread where it is, on the processors of the thread that started it. When
// loaded it also puts itself in LD_PRELOAD, so the tools a benchmark starts
// (heif-enc, heif-convert, ffmpeg) keep to the same processors.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

struct bitmask;

extern "C" {
__attribute__((visibility("default"))) int numa_run_on_node_mask(bitmask* nodes);
int numa_run_on_node_mask(bitmask*) { return 0; }
}

namespace {

const char kHere = 0;  // an address inside this library, to find its file by

__attribute__((constructor)) void preloadIntoChildren() {
    Dl_info self{};
    if (dladdr(&kHere, &self) == 0 || !self.dli_fname) return;
    std::string preload = self.dli_fname;
    if (const char* earlier = std::getenv("LD_PRELOAD"); earlier && *earlier) {
        if (std::string(earlier).find(preload) != std::string::npos) return;
        preload += ':';
        preload += earlier;
    }
    setenv("LD_PRELOAD", preload.c_str(), 1);
}

}  // namespace
