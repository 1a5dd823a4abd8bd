// A movie's H.264 as the trim reads it: the input is both a stored sample of
// length-prefixed NAL units and a track's avcC record. Whatever the bytes,
// nothing is read outside them; the parameter sets come out as whole units,
// each behind a four-byte length, taken from the record as they stand; and
// finding an IDR slice depends only on the units before it.
#include "media/movies/h264_samples.h"
#include "support/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The bytes in a buffer of their own, so a read past their end is one the
// address sanitizer sees (FFmpeg's own buffers carry padding that would hide it).
std::vector<std::uint8_t> exactly(const std::uint8_t* data, std::size_t size) { return {data, data + size}; }

bool holdsIdrSlice(std::vector<std::uint8_t> bytes) {
    AVPacket packet{};
    packet.data = bytes.empty() ? nullptr : bytes.data();
    packet.size = int(bytes.size());
    return H264Samples::holdsIdrSlice(packet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) return 0;
    const std::vector<std::uint8_t> bytes = exactly(data, size);

    const bool idr = holdsIdrSlice(bytes);
    if (idr) {
        // The walk stops at the first IDR slice: what follows it does not count.
        std::vector<std::uint8_t> longer = bytes;
        longer.insert(longer.end(), {0, 0, 0, 1, 0x01});
        FUZZ_CHECK(holdsIdrSlice(longer));
    }
    // A whole non-IDR unit before the sample changes nothing.
    std::vector<std::uint8_t> behind{0, 0, 0, 2, 0x41, 0x9a};
    behind.insert(behind.end(), bytes.begin(), bytes.end());
    FUZZ_CHECK(holdsIdrSlice(behind) == idr);

    std::vector<std::uint8_t> record = bytes;
    AVCodecParameters parameters{};
    parameters.extradata = record.empty() ? nullptr : record.data();
    parameters.extradata_size = int(record.size());
    const std::optional<QByteArray> units = H264Samples::parameterSetsAsNalUnits(parameters);
    if (!units) return 0;
    FUZZ_CHECK(record.size() >= 7 && record[0] == 1 && (record[4] & 0x03) == 3);
    // One or more sequence sets, one or more picture sets, each a whole unit
    // of the record's own bytes behind a four-byte length.
    int count = 0;
    qsizetype at = 0;
    while (at < units->size()) {
        FUZZ_CHECK(at + 4 <= units->size());
        const auto* prefix = reinterpret_cast<const std::uint8_t*>(units->constData() + at);
        FUZZ_CHECK(prefix[0] == 0 && prefix[1] == 0);
        const qsizetype length = qsizetype(prefix[2]) << 8 | prefix[3];
        FUZZ_CHECK(length > 0 && at + 4 + length <= units->size());
        const QByteArray unit = units->mid(at + 4, length);
        FUZZ_CHECK(QByteArray::fromRawData(reinterpret_cast<const char*>(record.data()), qsizetype(record.size()))
                       .contains(unit));
        at += 4 + length;
        ++count;
    }
    FUZZ_CHECK(at == units->size());
    FUZZ_CHECK(count >= 2 && count <= 31 + 255);
    return 0;
}
