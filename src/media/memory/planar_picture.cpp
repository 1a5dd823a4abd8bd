#include "media/memory/planar_picture.h"

#include "media/memory/frame_buffer_pool.h"
#include "media/movies/ffmpeg_functions.h"

std::optional<PlanarPicture> PlanarConverter::convert(const cv::Mat& bgra) {
    if (bgra.type() != CV_8UC4 || bgra.cols < 2 || bgra.rows < 2) return std::nullopt;
    const int width = bgra.cols & ~1;
    const int height = bgra.rows & ~1;
    const int lumaBytes = width * height;
    const int chromaBytes = lumaBytes / 4;
    cv::Mat buffer = FrameBufferPool::instance().makeBytes(lumaBytes + 2 * chromaBytes);
    if (buffer.empty()) return std::nullopt;
    // Views into the one buffer, each holding it.
    PlanarPicture picture;
    picture.luma = buffer.colRange(0, lumaBytes).reshape(1, height);
    picture.u = buffer.colRange(lumaBytes, lumaBytes + chromaBytes).reshape(1, height / 2);
    picture.v = buffer.colRange(lumaBytes + chromaBytes, lumaBytes + 2 * chromaBytes).reshape(1, height / 2);
    std::uint8_t* const planes[3] = {picture.luma.data, picture.u.data, picture.v.data};
    const int strides[3] = {width, width / 2, width / 2};
    // Cut, not scaled: the even part of the picture, pixel for pixel.
    if (!convertInto(bgra(cv::Rect(0, 0, width, height)), width, height, planes, strides)) return std::nullopt;
    return picture;
}

bool PlanarConverter::convertInto(const cv::Mat& bgra, int width, int height, std::uint8_t* const planes[3],
                                  const int strides[3]) {
    SwsContext* const previous = context_.get();
    context_.reset(sws_getCachedContext(context_.release(), bgra.cols, bgra.rows, AV_PIX_FMT_BGRA, width, height,
                                        AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!context_) return false;
    if (context_.get() != previous) {
        // The stream is tagged BT.709 limited range; convert with that matrix.
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(context_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    }
    const std::uint8_t* source[] = {bgra.data};
    const int sourceStrides[] = {int(bgra.step[0])};
    sws_scale(context_.get(), source, sourceStrides, 0, bgra.rows, planes, strides);
    return true;
}
