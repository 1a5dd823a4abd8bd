/*
 * Runs one frame through the recipe as an OpenCV matrix, converting it to ARGB32 first unless it
 * is already RGB32 or ARGB32.
 */
#include "editor_ui/clip/graded_frame.h"

#include "editing/photo_reader.h"
#include "imaging/codecs/bgra_image.h"
#include "looks/normalise.h"

QImage gradedFrame(const QImage& frame, const ImageAdjustments& recipe) {
    if (frame.isNull() || recipe == ImageAdjustments{}) return frame;
    QImage source = frame;
    if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32)
        source.convertTo(QImage::Format_ARGB32);
    const cv::Mat graded = Looks::normalise(recipe.apply(Codecs::constMatView(source)));
    if (graded.empty()) return {};
    // The copy owns its pixels, so the result outlives the local matrix.
    return Codecs::bgraView(graded).copy();
}
