#pragma once

#include "media/gstreamer/video_format.h"

#include <gst/gst.h>

#include <QString>

#include <vector>

// Reads the formats a source offers from its caps. Raw video and Motion JPEG
// structures are kept; other media types are skipped. A size given as a range
// counts with its upper end; a size without a sensible upper end (an
// unbounded range, as test sources report) makes the structure unsized and it
// is skipped. The frame rate is the highest the structure allows.
std::vector<VideoFormat> videoFormatsFromCaps(const GstCaps* caps);

// The caps that pin a source to one format: media type, size and, when known,
// the frame rate.
QString capsStringFor(const VideoFormat& format);
