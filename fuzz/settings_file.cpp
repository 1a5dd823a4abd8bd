// The settings file: any bytes are read without harm, and settings read from
// a file are written back and read again unchanged.
#include "platform/files/json_settings_format.h"
#include "support/fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QSettings::SettingsMap> settings = JsonSettingsFormat::parse(file);
    if (!settings) return 0;
    const std::optional<QSettings::SettingsMap> again =
        JsonSettingsFormat::parse(JsonSettingsFormat::serialise(*settings));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *settings);
    return 0;
}
