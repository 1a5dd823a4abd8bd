#pragma once

struct AVFrame;
struct SwsContext;

// How a decoded picture's YUV values stand for colours, in swscale's terms.
struct FrameColour {
    int matrix = 0;          // SWS_CS_*: the matrix the picture was coded with
    bool fullRange = false;  // 0–255 rather than 16–235 (luma) and 16–240 (chroma)
};

// The picture's own matrix and range. A picture that names no matrix is taken
// as players take it: BT.709 from 720 lines up, else BT.601.
FrameColour frameColour(const AVFrame& frame);

// Makes `scaler`, set up to turn pictures like `frame` into RGB, read them with
// their own matrix and range and write full-range RGB. swscale otherwise reads
// every picture as BT.601 limited range, whatever it was coded with. Cheap
// when nothing changed since the last call.
void readInOwnColours(SwsContext& scaler, const AVFrame& frame);
