// Version strings, two to an input (split at the first line feed): the
// comparison is a strict order and a tag gives a plain version or none.
#include "updates/release_version.h"
#include "support/fuzz_check.h"
#include "support/plain_version.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkTag(const QString& tag) {
    const std::optional<QString> version = ReleaseVersion::fromTag(tag);
    if (!version) return;
    FUZZ_CHECK(isPlainVersion(*version));
    FUZZ_CHECK(tag == *version || tag == QLatin1Char('v') + *version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf(QLatin1Char('\n'));
    const QString a = split < 0 ? input : input.left(split);
    const QString b = split < 0 ? QString() : input.mid(split + 1);

    FUZZ_CHECK(!ReleaseVersion::isNewer(a, a));
    FUZZ_CHECK(!(ReleaseVersion::isNewer(a, b) && ReleaseVersion::isNewer(b, a)));
    FUZZ_CHECK(!(ReleaseVersion::isNewer(a, std::optional(b)) && ReleaseVersion::isNewer(b, std::optional(a))));
    FUZZ_CHECK(!ReleaseVersion::isNewer(a, std::optional<QString>()));
    checkTag(a);
    checkTag(b);
    return 0;
}
