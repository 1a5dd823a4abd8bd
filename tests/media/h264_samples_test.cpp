/*
 * Feeds hand-built byte sequences to two H264Samples helpers and compares what comes back with
 * tables of expected results. One helper looks through a packet for an IDR slice, the other turns
 * a codec's avcC extradata into length-prefixed units. The small wrappers below build the FFmpeg
 * structures, so each table row needs only bytes. Most rows are damaged or unusual input, which
 * must give false or no value.
 */
#include "media/movies/h264_samples.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes its own copy because the packet's data pointer is not const, while the tables are. The
// packet borrows that copy, which outlives the call. Empty input becomes a null pointer with size
// 0.
bool holdsIdrSlice(Bytes bytes) {
    AVPacket packet{};
    packet.data = bytes.empty() ? nullptr : bytes.data();
    packet.size = int(bytes.size());
    return H264Samples::holdsIdrSlice(packet);
}

// An empty record stands for a stream without extradata: null pointer, size 0. The parameters only
// borrow the vector's memory, so they must not outlast this call.
std::optional<QByteArray> parameterSets(Bytes record) {
    AVCodecParameters parameters{};
    parameters.extradata = record.empty() ? nullptr : record.data();
    parameters.extradata_size = int(record.size());
    return H264Samples::parameterSetsAsNalUnits(parameters);
}

// Copies the values, so a temporary list may be passed.
QByteArray bytes(const Bytes& values) { return QByteArray(reinterpret_cast<const char*>(values.data()), qsizetype(values.size())); }

// Samples of four-byte length-prefixed NAL units; the unit type is the low
// five bits of each unit's first byte (5: a slice of an IDR picture).
TEST(H264Samples, AnIdrSliceIsFoundOnlyInsideWholeUnits) {
    struct Case {
        const char* name;
        Bytes sample;
        bool idr;
    };
    // The type is the first byte & 0x1f: 0x65 and 0x05 both give 5, 0x41 gives 1 and 0x67 gives 7.
    // Lengths are big-endian: the two-byte row starts with 0x00016500, or 91392, far more than the
    // two bytes left. The row starting with 0x80 declares 2147483649, which would turn negative in
    // a signed 32-bit integer.
    const Case cases[] = {
        {"empty", {}, false},
        {"one IDR slice", {0, 0, 0, 1, 0x65}, true},
        {"an IDR slice of lowest importance", {0, 0, 0, 1, 0x05}, true},
        {"an SEI, then an IDR slice", {0, 0, 0, 2, 0x06, 0x05, 0, 0, 0, 2, 0x65, 0x88}, true},
        {"a slice of another picture", {0, 0, 0, 2, 0x41, 0x9a}, false},
        {"a parameter set whose payload looks like a slice", {0, 0, 0, 2, 0x67, 0x65}, false},
        {"a length past the sample's end hides the IDR slice", {0, 0, 0, 9, 0x41, 0, 0, 0, 1, 0x65}, false},
        {"a unit of no length ends the walk", {0, 0, 0, 0, 0, 0, 0, 1, 0x65}, false},
        {"a length alone", {0, 0, 0, 1}, false},
        {"a slice, then a cut length", {0, 0, 0, 1, 0x41, 0, 0}, false},
        {"two-byte lengths read as four", {0, 1, 0x65, 0, 1, 0x65}, false},
        {"a length above two gigabytes", {0x80, 0, 0, 1, 0x65}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(holdsIdrSlice(test.sample), test.idr);
    }
}

// An avcC record: version 1, profile, compatibility, level, the NAL length
// size less one in the low two bits, then the counted sequence and picture
// parameter sets, each behind a two-byte length.
TEST(H264Samples, TheParameterSetsOfAWellFormedRecordComeOutAsSampleUnits) {
    const Bytes sps{0x67, 0x64, 0x00, 0x0a};
    const Bytes pps{0x68, 0xeb, 0xc3};
    // The sequence set count shares its byte with three set upper bits, so it must stay below 32;
    // the picture set count has a whole byte. record(0xff, 1, 1) is 18 bytes: 6 of header, 2 + 4
    // for the sequence set, 1 for the count, 2 + 3 for the picture set.
    const auto record = [&](std::uint8_t lengths, std::uint8_t spsCount, std::uint8_t ppsCount) {
        Bytes made{1, 0x64, 0x00, 0x0a, lengths, std::uint8_t(0xe0 | spsCount)};
        for (int i = 0; i < spsCount; ++i) {
            made.insert(made.end(), {0, std::uint8_t(sps.size())});
            made.insert(made.end(), sps.begin(), sps.end());
        }
        made.push_back(ppsCount);
        for (int i = 0; i < ppsCount; ++i) {
            made.insert(made.end(), {0, std::uint8_t(pps.size())});
            made.insert(made.end(), pps.begin(), pps.end());
        }
        return made;
    };
    const QByteArray spsUnit = bytes({0, 0, 0, 4}) + bytes(sps);
    const QByteArray ppsUnit = bytes({0, 0, 0, 3}) + bytes(pps);
    Bytes cutInPictureSet = record(0xff, 1, 1);
    // Leaves two bytes of a picture set that still declares three.
    cutInPictureSet.pop_back();
    // Written out by hand because the lambda can't make a set of length zero. A valid picture set
    // follows, so the empty sequence set is the sole reason for refusal.
    Bytes emptySequenceSet{1, 0x64, 0x00, 0x0a, 0xff, 0xe1, 0, 0, 1, 0, 3, 0x68, 0xeb, 0xc3};
    Bytes highProfileTail = record(0xff, 1, 1);
    // Bytes after the picture sets must not change the units.
    highProfileTail.insert(highProfileTail.end(), {0xfd, 0xf8, 0xf8, 0x00});

    struct Case {
        const char* name;
        Bytes record;
        std::optional<QByteArray> units;
    };
    const Case cases[] = {
        {"one of each", record(0xff, 1, 1), spsUnit + ppsUnit},
        {"two sequence sets, one picture set", record(0xff, 2, 1), spsUnit + spsUnit + ppsUnit},
        {"the High profile's extension after them", highProfileTail, spsUnit + ppsUnit},
        {"two-byte NAL lengths", record(0xfd, 1, 1), std::nullopt},
        {"one-byte NAL lengths", record(0xfc, 1, 1), std::nullopt},
        {"not version 1", [&] { Bytes other = record(0xff, 1, 1); other[0] = 0; return other; }(), std::nullopt},
        {"shorter than the header", {1, 0x64, 0x00, 0x0a, 0xff, 0xe1}, std::nullopt},
        {"no record", {}, std::nullopt},
        {"no sequence set", record(0xff, 0, 1), std::nullopt},
        {"no picture set", record(0xff, 1, 0), std::nullopt},
        {"the record ends after the sequence sets", [&] { Bytes cut = record(0xff, 1, 1); cut.resize(6 + 2 + sps.size()); return cut; }(), std::nullopt},
        {"a picture set cut short", cutInPictureSet, std::nullopt},
        {"a sequence set of no length", emptySequenceSet, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // No value differs from an empty byte array here, so a refused record must give nullopt,
        // even when its sequence set was readable.
        EXPECT_EQ(parameterSets(test.record), test.units);
    }
}

}  // namespace
