// The release feed's two answers, read from any bytes: whatever is read
// offers only allowed addresses and plain versions, and the feed's address
// as configured is checked the same way.
#include "updates/release_feed.h"
#include "updates/release_version.h"
#include "support/fuzz_check.h"
#include "support/plain_version.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkVersion(const QString& version) { FUZZ_CHECK(isPlainVersion(version)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto release = ReleaseFeed::latestRelease(body, QStringLiteral("x86_64"))) {
        checkVersion(release->version);
        FUZZ_CHECK(ReleaseFeed::isAllowed(release->page));
        FUZZ_CHECK(release->package.has_value() == release->signature.has_value());
        if (release->package) {
            FUZZ_CHECK(ReleaseFeed::isAllowed(*release->package) && ReleaseFeed::isAllowed(*release->signature));
        }
    } else {
        FUZZ_CHECK(!release.error().errorDescription().isEmpty());
    }

    if (const auto notes = ReleaseFeed::releaseNotes(body)) {
        for (const ReleaseFeed::Notes& entry : *notes) {
            checkVersion(entry.version);
            FUZZ_CHECK(!entry.body.isEmpty());
        }
    }

    if (const auto base = ReleaseFeed::base(QString::fromUtf8(body))) {
        FUZZ_CHECK(ReleaseFeed::isAllowed(*base) && base->userInfo().isEmpty());
        FUZZ_CHECK(ReleaseFeed::isAllowed(ReleaseFeed::latestUrl(*base)));
        FUZZ_CHECK(ReleaseFeed::isAllowed(ReleaseFeed::listUrl(*base)));
    }
    return 0;
}
