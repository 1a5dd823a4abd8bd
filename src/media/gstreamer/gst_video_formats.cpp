/*
 * Turns a source's caps into a flat list of formats, and one chosen format back into a caps
 * string. Each structure yields at most one format, put together from its largest width, largest
 * height and highest frame rate, which are read independently of one another. Nothing is kept
 * between calls; formats come out in the order of the caps' structures, with duplicates left in.
 */
#include "media/gstreamer/gst_video_formats.h"

#include <optional>

namespace {

// Larger sides than this are not a camera's but a range's placeholder.
constexpr int kLargestPlausibleSide = 16384;

// An absent field, a list, or a value that is neither an int nor an int range gives nothing, and
// the caller then drops the whole structure.
std::optional<int> largestSide(const GstStructure* structure, const char* field) {
    const GValue* value = gst_structure_get_value(structure, field);
    if (!value) return std::nullopt;
    int side = 0;
    if (G_VALUE_HOLDS_INT(value)) {
        side = g_value_get_int(value);
    } else if (GST_VALUE_HOLDS_INT_RANGE(value)) {
        side = gst_value_get_int_range_max(value);
    } else {
        return std::nullopt;
    }
    // A range open to 2147483647 fails here, while 16384 itself still passes.
    if (side <= 0 || side > kLargestPlausibleSide) return std::nullopt;
    return side;
}

struct Fraction {
    int numerator = 0;
    int denominator = 1;
    double value() const { return denominator > 0 ? double(numerator) / denominator : 0.0; }
};

std::optional<Fraction> fractionOf(const GValue* value) {
    if (!value || !GST_VALUE_HOLDS_FRACTION(value)) return std::nullopt;
    return Fraction{gst_value_get_fraction_numerator(value), gst_value_get_fraction_denominator(value)};
}

// Stays at 0/1 when the field is absent, of another type or holds no rate above zero;
// capsStringFor then leaves the frame rate out.
Fraction highestFrameRate(const GstStructure* structure) {
    const GValue* value = gst_structure_get_value(structure, "framerate");
    Fraction best;
    if (!value) return best;
    const auto consider = [&best](std::optional<Fraction> candidate) {
        // Compared as quotients, and strictly: {15/1, 30000/1001, 30/1} ends at 30/1, since 29.97
        // is less than 30. Between equal rates the first stays.
        if (candidate && candidate->value() > best.value()) best = *candidate;
    };
    if (GST_VALUE_HOLDS_FRACTION(value)) {
        consider(fractionOf(value));
    } else if (GST_VALUE_HOLDS_FRACTION_RANGE(value)) {
        consider(fractionOf(gst_value_get_fraction_range_max(value)));
    } else if (GST_VALUE_HOLDS_LIST(value)) {
        for (guint index = 0; index < gst_value_list_get_size(value); ++index)
            consider(fractionOf(gst_value_list_get_value(value, index)));
    }
    return best;
}

}  // namespace

std::vector<VideoFormat> videoFormatsFromCaps(const GstCaps* caps) {
    std::vector<VideoFormat> formats;
    if (!caps || gst_caps_is_any(caps)) return formats;
    for (guint index = 0; index < gst_caps_get_size(caps); ++index) {
        const GstStructure* structure = gst_caps_get_structure(caps, index);
        const QString mediaType = QString::fromUtf8(gst_structure_get_name(structure));
        if (mediaType != QLatin1String("video/x-raw") && mediaType != QLatin1String("image/jpeg")) continue;
        const auto width = largestSide(structure, "width");
        const auto height = largestSide(structure, "height");
        if (!width || !height) continue;
        const Fraction rate = highestFrameRate(structure);
        formats.push_back({mediaType, *width, *height, rate.numerator, rate.denominator});
    }
    return formats;
}

QString capsStringFor(const VideoFormat& format) {
    QString caps = QStringLiteral("%1,width=%2,height=%3").arg(format.mediaType).arg(format.width).arg(format.height);
    if (format.frameRateNumerator > 0 && format.frameRateDenominator > 0)
        caps += QStringLiteral(",framerate=%1/%2").arg(format.frameRateNumerator).arg(format.frameRateDenominator);
    return caps;
}
