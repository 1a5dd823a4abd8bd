/*
 * Checks the way from what GStreamer reports about a camera to the format chosen for it. Caps text
 * is parsed into VideoFormat lists, which are put into a bare CameraDevice and given to
 * CameraFormatChoice. Other tests cover neighbouring steps with hand-made input: copying BGRA rows
 * out of a padded buffer, turning monitored device records into cameras, and mapping errno values
 * to access errors. Most tests are tables whose rows carry the input and the expected result.
 */
#include "camera/devices/camera_format_choice.h"
#include "camera/devices/gst_camera_discovery.h"
#include "camera/devices/test_camera.h"
#include "media/gstreamer/gst_handles.h"
#include "media/gstreamer/gst_runtime.h"
#include "media/gstreamer/gst_video_device_monitor.h"
#include "media/gstreamer/gst_video_formats.h"
#include "media/memory/bgra_frame_copy.h"
#include "platform/devices/node_device_access.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <unistd.h>

namespace {

// GStreamer must be initialized before caps text is parsed, so this helper does it itself and
// tests can call it in any order. It checks with EXPECT because ASSERT cannot be used in a
// function that returns a value. The caps handle outlives the call that reads from its raw
// pointer.
std::vector<VideoFormat> formatsOf(const char* capsText) {
    Gst::ensureInitialized();
    Gst::CapsPtr caps(gst_caps_from_string(capsText));
    EXPECT_TRUE(caps) << capsText;
    return videoFormatsFromCaps(caps.get());
}

// Sets just an id and the formats; the other fields keep their defaults, which is enough for the
// format choice under test.
CameraDevice cameraWithCaps(const char* capsText) {
    CameraDevice device;
    device.uniqueID = "cam";
    device.formats = formatsOf(capsText);
    return device;
}

TEST(VideoFormatsFromCapsTest, ReadsSizesAndHighestRates) {
    struct Case {
        const char* caps;
        std::vector<VideoFormat> expected;
    };
    const QString raw = "video/x-raw";
    const QString jpeg = "image/jpeg";
    // A list or range of rates gives its highest value, and a range of sizes its upper ends.
    // Missing rates read as 0/1. A size range that runs up to the largest int names no real size
    // and gives nothing, as does a media type other than raw or JPEG. Caps with two structures
    // give two formats in the same order.
    const std::vector<Case> cases{
        {"video/x-raw,format=YUY2,width=640,height=480,framerate=30/1", {{raw, 640, 480, 30, 1}}},
        {"image/jpeg,width=1920,height=1080,framerate={ 15/1, 30/1, 24/1 }", {{jpeg, 1920, 1080, 30, 1}}},
        {"video/x-raw,width=1280,height=720,framerate=[ 1/1, 60000/1001 ]", {{raw, 1280, 720, 60000, 1001}}},
        {"video/x-raw,width=[ 16, 1280 ],height=[ 16, 720 ]", {{raw, 1280, 720, 0, 1}}},
        {"video/x-raw,width=[ 1, 2147483647 ],height=[ 1, 2147483647 ],framerate=30/1", {}},
        {"video/x-bayer,width=640,height=480,framerate=30/1", {}},
        {"video/x-raw,format=NV12,width=1920,height=1080,framerate=5/1; image/jpeg,width=640,height=480,framerate=30/1",
         {{raw, 1920, 1080, 5, 1}, {jpeg, 640, 480, 30, 1}}},
    };
    for (const auto& testCase : cases) EXPECT_EQ(formatsOf(testCase.caps), testCase.expected) << testCase.caps;
}

TEST(VideoFormatsFromCapsTest, CapsStringPinsSizeAndRate) {
    EXPECT_EQ(capsStringFor({"image/jpeg", 1920, 1080, 30, 1}), "image/jpeg,width=1920,height=1080,framerate=30/1");
    // A rate of 0/1 means none was stated, so the framerate field is left out rather than pinned
    // to zero.
    EXPECT_EQ(capsStringFor({"video/x-raw", 640, 480, 0, 1}), "video/x-raw,width=640,height=480");
}

TEST(BestFormatTest, MostPixelsThenHighestRateThenEarliest) {
    struct Case {
        const char* what;
        const char* caps;
        std::optional<VideoFormat> expected;
    };
    // Pixel count decides first: 1920x1080 has 2,073,600 pixels and beats 1280x720 with 921,600,
    // even at 15 frames against 60. The rate matters between equal sizes, and the order of the
    // list between equal rates. "EMPTY" is GStreamer's text for caps without structures, so it
    // parses well and yields no formats.
    const std::vector<Case> cases{
        {"higher rate at equal size wins", "video/x-raw,width=1920,height=1080,framerate=30/1; "
                                           "video/x-raw,width=1920,height=1080,framerate=60/1",
         VideoFormat{"video/x-raw", 1920, 1080, 60, 1}},
        {"equal rates keep the first", "video/x-raw,format=YUY2,width=1920,height=1080,framerate=30/1; "
                                       "image/jpeg,width=1920,height=1080,framerate=30/1",
         VideoFormat{"video/x-raw", 1920, 1080, 30, 1}},
        {"more pixels beat a higher rate", "video/x-raw,width=1280,height=720,framerate=60/1; "
                                           "image/jpeg,width=1920,height=1080,framerate=15/1",
         VideoFormat{"image/jpeg", 1920, 1080, 15, 1}},
        {"a webcam's usual list", "video/x-raw,format=YUY2,width=1920,height=1080,framerate=5/1; "
                                  "image/jpeg,width=1920,height=1080,framerate=30/1; "
                                  "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1",
         VideoFormat{"image/jpeg", 1920, 1080, 30, 1}},
        {"no formats", "EMPTY", std::nullopt},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(CameraFormatChoice::bestFormat(cameraWithCaps(testCase.caps)), testCase.expected) << testCase.what;
}

TEST(InspectTest, LargestSizeAndHighestRateMayComeFromDifferentFormats) {
    // The 60 comes from the smallest format and the size from another. The portrait entry has as
    // many pixels as the landscape one; were width and height maximized separately, the result
    // would be 1920x1920, a size no format offers.
    const CameraDevice device = cameraWithCaps("video/x-raw,width=640,height=480,framerate=60/1; "
                                               "video/x-raw,width=1920,height=1080,framerate=30/1; "
                                               "video/x-raw,width=1080,height=1920,framerate=30/1");
    EXPECT_EQ(CameraFormatChoice::inspect(device), (CaptureCapabilities{1920, 1080, 60.0, false}));
    EXPECT_EQ(CameraFormatChoice::inspect(cameraWithCaps("EMPTY")), CaptureCapabilities{});
}

TEST(BgraFrameCopyTest, PaddedRowsKeepOnlyThePicture) {
    constexpr int width = 3;
    constexpr int height = 2;
    // A row holds 12 bytes of picture and 8 of padding, 20 in all, so a copy that ignored the
    // stride would go wrong from the second row on.
    constexpr std::size_t stride = width * 4 + 8;
    std::vector<std::uint8_t> source(stride * height, 0xEE);  // 0xEE marks padding
    // Row 0 gets the values 0 to 11 and row 1 gets 16 to 27. No value repeats or equals the
    // padding mark, so a byte taken from the wrong place shows up.
    for (int row = 0; row < height; ++row)
        for (int byte = 0; byte < width * 4; ++byte) source[row * stride + byte] = std::uint8_t(row * 16 + byte);

    const auto copy = copyBgraFrame(source.data(), stride, width, height);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->type(), CV_8UC4);
    EXPECT_EQ(copy->size(), cv::Size(width, height));
    // Continuous means that the rows follow each other without gaps, so the padding is gone from
    // memory and not just skipped by a step.
    EXPECT_TRUE(copy->isContinuous());
    for (int row = 0; row < height; ++row)
        for (int byte = 0; byte < width * 4; ++byte)
            EXPECT_EQ(copy->ptr<std::uint8_t>(row)[byte], std::uint8_t(row * 16 + byte));
    // The result must own its pixels, since a caller's buffer may be gone or reused while the copy
    // is still in use.
    EXPECT_NE(copy->data, source.data());
}

TEST(BgraFrameCopyTest, NarrowerSourceRowsLeaveZeros) {
    // The stride is 4 bytes where two pixels need 8. Copying 8 bytes for the second row would
    // start at byte 4 and end at 12, past the 8-byte buffer, so the copy must stop at the stride.
    const std::vector<std::uint8_t> source(4 * 2, 0x7F);  // rows of one pixel for a two-pixel picture
    const auto copy = copyBgraFrame(source.data(), 4, 2, 2);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->at<cv::Vec4b>(1, 0), cv::Vec4b(0x7F, 0x7F, 0x7F, 0x7F));
    // The second pixel has no source bytes and must come out as zeros, not as leftover memory or
    // bytes of the next row.
    EXPECT_EQ(copy->at<cv::Vec4b>(1, 1), cv::Vec4b(0, 0, 0, 0));
}

TEST(BgraFrameCopyTest, NothingForAnEmptyPicture) {
    const std::uint8_t pixel[4]{};
    EXPECT_FALSE(copyBgraFrame(nullptr, 4, 1, 1));
    EXPECT_FALSE(copyBgraFrame(pixel, 4, 0, 1));
    EXPECT_FALSE(copyBgraFrame(pixel, 4, 1, 0));
}

TEST(TestCameraTest, ReadsItsFormatFromTheDescriptionOrRunsAt720p) {
    const auto fixed = TestCamera::fromDescription(
        "videotestsrc is-live=true ! capsfilter caps=video/x-raw,width=640,height=360,framerate=15/1");
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->localizedName, "Test Camera");
    EXPECT_EQ(fixed->kind, CameraKind::external);
    EXPECT_EQ(CameraFormatChoice::inspect(*fixed), (CaptureCapabilities{640, 360, 15.0, false}));

    // Without caps in the description there is no size or rate to read, and 1280x720 at 30 is
    // taken instead.
    const auto open = TestCamera::fromDescription("videotestsrc is-live=true pattern=ball");
    ASSERT_TRUE(open);
    EXPECT_EQ(CameraFormatChoice::inspect(*open), (CaptureCapabilities{1280, 720, 30.0, false}));

    // A description of blanks counts as none and gives no camera.
    EXPECT_FALSE(TestCamera::fromDescription("  "));
}

TEST(GstCameraDiscoveryTest, MonitoredDevicesBecomeCameras) {
    struct Case {
        VideoDeviceInfo info;
        std::optional<CameraKind> kind;  // nothing: not a camera
        QString uniqueID;
    };
    // The id falls back step by step: the fourth field if it is filled, then the fifth, then the
    // device path. The "PCI grabber" row has neither and ends with /dev/video4. An unknown bus
    // counts as external, and a record without a device path is no camera, even with a serial.
    const std::vector<Case> cases{
        {{"USB Cam", "/dev/video0", "usb", "Vendor_Cam_123", "usb-0000:00:14.0-2", {}}, CameraKind::external, "Vendor_Cam_123"},
        {{"Laptop", "/dev/video2", "platform", "", "platform:isp", {}}, CameraKind::builtInWideAngle, "platform:isp"},
        {{"PCI grabber", "/dev/video4", "pci", "", "", {}}, CameraKind::builtInWideAngle, "/dev/video4"},
        {{"Unknown bus", "/dev/video6", "", "", "", {}}, CameraKind::external, "/dev/video6"},
        {{"No node", "", "usb", "serial", "", {}}, std::nullopt, ""},
    };
    for (const auto& testCase : cases) {
        const auto camera = GstCameraDiscovery::cameraFrom(testCase.info);
        // ASSERT rather than EXPECT, because the checks below dereference both optionals. Once it
        // passes, an absent camera means an absent kind, and the row is done.
        ASSERT_EQ(camera.has_value(), testCase.kind.has_value()) << testCase.info.displayName.toStdString();
        if (!camera) continue;
        EXPECT_EQ(camera->kind, *testCase.kind);
        EXPECT_EQ(camera->uniqueID, testCase.uniqueID);
        EXPECT_EQ(camera->devicePath, testCase.info.devicePath);
        EXPECT_EQ(camera->localizedName, testCase.info.displayName);
    }
}

TEST(NodeDeviceAccessTest, RefusedNodesAreDeniedAndMissingOnesMissing) {
    // EACCES and EPERM both count as a refusal, while a missing node and a busy one stay distinct
    // errors.
    EXPECT_EQ(NodeDeviceAccess::fromErrno(EACCES), DeviceAccessError::denied);
    EXPECT_EQ(NodeDeviceAccess::fromErrno(EPERM), DeviceAccessError::denied);
    EXPECT_EQ(NodeDeviceAccess::fromErrno(ENOENT), DeviceAccessError::missing);
    EXPECT_EQ(NodeDeviceAccess::fromErrno(EBUSY), DeviceAccessError::busy);

    const NodeDeviceAccess access;
    QTemporaryDir folder;
    // Nothing has been created in the folder yet, so the check meets a path that does not exist.
    EXPECT_EQ(access.check(folder.filePath("video9")), std::unexpected(DeviceAccessError::missing));

    // A plain file stands in for the device node, so the check must pass on a file that merely
    // opens.
    QFile node(folder.filePath("video0"));
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    EXPECT_TRUE(access.check(node.fileName()));
    // Permission bits do not stop root, so the refusal below cannot be produced. The skip leaves
    // the test here and must stay ahead of that step.
    if (::geteuid() == 0) GTEST_SKIP() << "root opens any file";
    // An empty permission set takes away the owner's access too, so even the user who made the
    // file is refused.
    ASSERT_TRUE(node.setPermissions({}));
    EXPECT_EQ(access.check(node.fileName()), std::unexpected(DeviceAccessError::denied));
}

}  // namespace
