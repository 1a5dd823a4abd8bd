/*
 * Works out which matrix and range a decoded picture uses and sets a scaler to read it that way.
 * frameColour() combines two independent decisions, and readInOwnColours() passes its result on to
 * swscale.
 */
#include "media/movies/frame_colour.h"

#include "media/movies/ffmpeg_functions.h"

namespace {

constexpr int kHdLines = 720;

int codedMatrix(const AVFrame& frame) {
    switch (frame.colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    // Both BT.2020 kinds share swscale's single BT.2020 table.
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    // Matrices not listed above land here too: 1280 × 720 gives BT.709, 720 × 576 gives BT.601.
    default: return frame.height >= kHdLines ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool codedFullRange(const AVFrame& frame) {
    // The YUVJ formats are full range by definition, so they win over whatever color_range says.
    switch (AVPixelFormat(frame.format)) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return frame.color_range == AVCOL_RANGE_JPEG;
    }
}

}  // namespace

FrameColour frameColour(const AVFrame& frame) {
    return {.matrix = codedMatrix(frame), .fullRange = codedFullRange(frame)};
}

void readInOwnColours(SwsContext& scaler, const AVFrame& frame) {
    const FrameColour colour = frameColour(frame);
    constexpr int kFullRangeRgb = 1;
    constexpr int kBrightness = 0, kContrast = 1 << 16, kSaturation = 1 << 16;  // unchanged, in 16.16
    // The output table only matters for YUV output; RGB takes the default.
    sws_setColorspaceDetails(&scaler, sws_getCoefficients(colour.matrix), colour.fullRange ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), kFullRangeRgb, kBrightness, kContrast, kSaturation);
}
