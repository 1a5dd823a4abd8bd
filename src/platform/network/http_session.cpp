#include "platform/network/http_session.h"

#include "platform/system/lazy_library.h"

std::expected<std::unique_ptr<HttpSession>, HttpError> HttpSession::open() {
    // Found through the executable's run path, which names its own folder
    // (and, in the build, the folder the module is built in).
    static const LazyLibrary library{ORLUNE_NETWORK_MODULE_FILE};
    using Entry = HttpSession* (*)();
    static const Entry entry = [] {
        Entry found = nullptr;
        return resolveRequiredFunction(library, found, ORLUNE_NETWORK_MODULE_ENTRY) ? found : nullptr;
    }();
    if (!entry) return std::unexpected(HttpError::unavailable(library.error()));
    return std::unique_ptr<HttpSession>(entry());
}
