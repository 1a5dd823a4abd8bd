// Names read from the capture folders: Recently Deleted's stored names
// ("<seconds>[-<n>]__<name>": stamps, separators, invalid UTF-8) and the
// capture names the gallery admits. A stored name that is read gives back a
// name a folder entry can have (a capture's own name may hold a line break)
// and writes back to itself; every capture name we make is
// one the gallery admits.
#include "core/capture_file_naming.h"
#include "library/capture_admission.h"
#include "library/trash.h"
#include "platform/files/safe_file_name.h"
#include "support/fuzz_check.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void checkStoredName(const QString& name) {
    const auto parsed = Trash::parseStoredName(name);
    if (!parsed) return;
    FUZZ_CHECK(parsed->deletedAt.isValid());
    FUZZ_CHECK(SafeFileName::isEntryName(parsed->originalName));
    const qint64 seconds = parsed->deletedAt.toSecsSinceEpoch();
    for (const int attempt : {1, 2, 99}) {
        const auto again = Trash::parseStoredName(Trash::storedName(seconds, parsed->originalName, attempt));
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->originalName == parsed->originalName);
        FUZZ_CHECK(again->deletedAt.toSecsSinceEpoch() == seconds);
    }
}

void checkCaptureNames(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(std::int64_t) + 1) return;
    std::int64_t seconds = 0;
    std::memcpy(&seconds, data, sizeof seconds);
    // Any moment a clock can show, from 1970 to the year 9999.
    seconds = std::int64_t(std::uint64_t(seconds) % 253'402'300'800ULL);
    const int attempt = 1 + data[sizeof seconds] % 200;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    constexpr std::array photos{"png", "jpg", "heic"};
    constexpr std::array movies{"mov", "mp4"};
    for (const char* extension : photos) {
        const QString name = CaptureFileNaming::captureFileName(time, QLatin1String(extension), attempt);
        FUZZ_CHECK(CaptureAdmission::classify(name) == CaptureAdmission::Kind::photo);
        FUZZ_CHECK(SafeFileName::isBareName(name));
    }
    for (const char* extension : movies) {
        const QString name = CaptureFileNaming::captureFileName(time, QLatin1String(extension), attempt);
        FUZZ_CHECK(CaptureAdmission::classify(name) == CaptureAdmission::Kind::movie);
        FUZZ_CHECK(CaptureAdmission::isMovieFile(name));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    checkStoredName(name);
    const CaptureAdmission::Kind kind = CaptureAdmission::classify(name);
    if (kind != CaptureAdmission::Kind::notACapture) FUZZ_CHECK(!CaptureAdmission::prefixOf(name).isEmpty());
    if (kind == CaptureAdmission::Kind::movie) FUZZ_CHECK(CaptureAdmission::isMovieFile(name));
    checkCaptureNames(data, size);
    return 0;
}
