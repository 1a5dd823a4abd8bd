// The backend's replies: the first two bytes are the HTTP status, the rest
// the body. Each reader gives a text or an error with a sentence, never both,
// and accepts only its own success status.
#include "services/backend/backend_requests.h"
#include "support/fuzz_check.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkResult(const BackendRequests::Result& result, int status, int accepted) {
    if (result) {
        FUZZ_CHECK(status == accepted);
    } else {
        FUZZ_CHECK(!result.error().errorDescription().isEmpty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Mostly the statuses that matter, sometimes anything.
    const int raw = data[0] << 8 | data[1];
    const int status = raw < 0x8000 ? (raw % 2 ? 200 : 201) : raw - 0x8000;
    const QByteArray body(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    checkResult(BackendRequests::readTranscription(status, body), status, 200);
    checkResult(BackendRequests::readTitle(status, body), status, 200);
    checkResult(BackendRequests::readFeedback(status, body), status, 201);
    return 0;
}
