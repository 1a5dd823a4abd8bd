/*
 * Builds the test camera from a GStreamer source description. The description is parsed into a
 * temporary bin just to read the formats its output offers, and the text itself travels on in the
 * camera. GStreamer must be initialised before that parse, which fromDescription() sees to.
 */
#include "camera/devices/test_camera.h"

#include "media/gstreamer/gst_handles.h"
#include "media/gstreamer/gst_runtime.h"
#include "media/gstreamer/gst_video_formats.h"

namespace TestCamera {

namespace {

std::vector<VideoFormat> formatsOf(const QString& description) {
    GError* error = nullptr;
    // TRUE exposes an unlinked output of the description as a pad of the bin named "src", which
    // the lookup below relies on.
    Gst::ElementPtr bin(Gst::adoptElement(gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error)));
    // Owned before the first return, so the error is freed on every path.
    Gst::ErrorPtr ownedError(error);
    if (!bin) return {};
    Gst::PadPtr pad(gst_element_get_static_pad(bin.get(), "src"));
    if (!pad) return {};
    Gst::CapsPtr caps(gst_pad_query_caps(pad.get(), nullptr));
    return videoFormatsFromCaps(caps.get());
}

}  // namespace

std::optional<CameraDevice> fromEnvironment() {
    const QString description = qEnvironmentVariable(kEnvironmentVariable).trimmed();
    if (description.isEmpty()) return std::nullopt;
    return fromDescription(description);
}

std::optional<CameraDevice> fromDescription(const QString& description) {
    if (description.trimmed().isEmpty()) return std::nullopt;
    Gst::ensureInitialized();
    CameraDevice camera;
    camera.uniqueID = QStringLiteral("orlune-test-camera");
    camera.localizedName = QStringLiteral("Test Camera");
    camera.kind = CameraKind::external;
    camera.sourceDescription = description;
    camera.formats = formatsOf(description);
    // A description that does not parse or has no "src" pad also ends up here, so the camera has
    // at least one format.
    if (camera.formats.empty()) camera.formats.push_back({QStringLiteral("video/x-raw"), 1280, 720, 30, 1});
    return camera;
}

}  // namespace TestCamera
