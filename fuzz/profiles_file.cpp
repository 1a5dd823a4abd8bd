// The profiles file: any bytes decode or fail without harm, and profiles
// decoded from a file are encoded and decoded again unchanged.
#include "core/profile.h"
#include "support/fuzz_check.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto profiles = ProfileCoding::decodeProfiles(file);
    if (!profiles) {
        FUZZ_CHECK(!profiles.error().errorDescription().isEmpty());
        return 0;
    }
    const QByteArray written = QJsonDocument(ProfileCoding::encode(*profiles)).toJson();
    const auto again = ProfileCoding::decodeProfiles(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *profiles);
    return 0;
}
