#pragma once

#include "media/movies/ffmpeg_functions.h"

#include <QByteArray>

#include <optional>

// H.264 as MP4 and QuickTime store it: samples of NAL units, each behind its
// length, and the track's parameter sets in an avcC record.
namespace H264Samples {

// Whether a sample of four-byte length-prefixed NAL units holds an IDR slice.
bool holdsIdrSlice(const AVPacket& packet);

// The sequence and picture parameter sets of an avcC record, each behind a
// four-byte length as they sit in a sample; none when the record is not one
// or its samples' NAL lengths are not four bytes.
std::optional<QByteArray> parameterSetsAsNalUnits(const AVCodecParameters& parameters);

}  // namespace H264Samples
