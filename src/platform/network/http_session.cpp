#include "platform/network/http_session.h"

#include "platform/system/lazy_library.h"

#include <filesystem>
#include <string>
#include <system_error>

std::expected<std::unique_ptr<HttpSession>, HttpError> HttpSession::open() {
    // Opened by its full path beside the program where it is there: a name
    // alone is looked up through the run path of whoever calls dlopen, which
    // under the sanitizers is their runtime, not the program. Elsewhere (a
    // test in the build) through the run path, which names the build's folder.
    static const std::string file = [] {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        const std::filesystem::path beside = program.parent_path() / ORLUNE_NETWORK_MODULE_FILE;
        return !error && std::filesystem::exists(beside, error) ? beside.string()
                                                                : std::string(ORLUNE_NETWORK_MODULE_FILE);
    }();
    static const LazyLibrary library{file.c_str()};
    using Entry = HttpSession* (*)();
    static const Entry entry = [] {
        Entry found = nullptr;
        return resolveRequiredFunction(library, found, ORLUNE_NETWORK_MODULE_ENTRY) ? found : nullptr;
    }();
    if (!entry) return std::unexpected(HttpError::unavailable(library.error()));
    return std::unique_ptr<HttpSession>(entry());
}
