/*
 * Pins the small value types of a capture to literal tables: stored names, labels, file
 * extensions, error sentences and default settings. For the two enums the tables also fix the
 * order, as row n is compared with entry n of the list of all values, and each raw name is turned
 * back into its value. Raw names are the stored form, so changing one would leave saved values
 * that no longer match.
 */
#include "core/capture_context.h"
#include "core/capture_mode.h"
#include "core/captured_asset.h"
#include "core/editor_error.h"
#include "core/photo_format.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptureModeTest, RawValuesAndLabelsInDeclarationOrder) {
    const struct {
        CaptureMode mode;
        const char* raw;
        const char* label;
    } table[] = {
        {CaptureMode::timeLapse, "timeLapse", "TIME LAPSE"}, {CaptureMode::sloMo, "sloMo", "SLO-MO"},
        {CaptureMode::photo, "photo", "PHOTO"},              {CaptureMode::portrait, "portrait", "PORTRAIT"},
        {CaptureMode::video, "video", "VIDEO"},              {CaptureMode::cinematic, "cinematic", "CINEMATIC"},
    };
    // This has to be an assertion that stops the test: the loop uses the table's index on
    // kAllCaptureModes, and a shorter list would be read past its end. It also fails when a mode
    // is added without a row here.
    ASSERT_EQ(std::size(table), kAllCaptureModes.size());
    for (std::size_t index = 0; index < std::size(table); ++index) {
        const auto& row = table[index];
        EXPECT_EQ(kAllCaptureModes[index], row.mode);
        EXPECT_EQ(toRaw(row.mode), QString::fromLatin1(row.raw));
        EXPECT_EQ(label(row.mode), QString::fromLatin1(row.label));
        EXPECT_EQ(captureModeFromRaw(QString::fromLatin1(row.raw)), row.mode) << row.raw;
    }
}

// Near misses must give nothing: there is no trimming, no folding of case and no match on a label
// such as "PHOTO". The empty string is refused too, not mapped to a default.
TEST(CaptureModeTest, OnlyExactRawValuesMatch) {
    for (const char* text : {"Photo", "PHOTO", "photo ", " photo", "pho-to", "slo-mo", ""})
        EXPECT_EQ(captureModeFromRaw(QString::fromLatin1(text)), std::nullopt) << '"' << text << '"';
}

// Raw name and extension are separate things: heif is saved as "heic" and jpeg as "jpg", while png
// has the same word for both.
TEST(PhotoFormatTest, RawValuesAndExtensionsInMenuOrder) {
    const struct {
        PhotoFormat format;
        const char* raw;
        const char* extension;
    } table[] = {
        {PhotoFormat::heif, "heif", "heic"},
        {PhotoFormat::png, "png", "png"},
        {PhotoFormat::jpeg, "jpeg", "jpg"},
    };
    ASSERT_EQ(std::size(table), kAllPhotoFormats.size());
    for (std::size_t index = 0; index < std::size(table); ++index) {
        const auto& row = table[index];
        EXPECT_EQ(kAllPhotoFormats[index], row.format);
        EXPECT_EQ(toRaw(row.format), QString::fromLatin1(row.raw));
        EXPECT_EQ(fileExtension(row.format), QString::fromLatin1(row.extension));
        EXPECT_EQ(photoFormatFromRaw(QString::fromLatin1(row.raw)), row.format) << row.raw;
    }
}

TEST(PhotoFormatTest, UnknownRawValuesGiveNothing) {
    // Extensions and capitals are not stored forms; "mov" is a movie's.
    for (const char* text : {"HEIF", "heic", "jpg", "JPEG", "png ", "webp", "mov", ""})
        EXPECT_EQ(photoFormatFromRaw(QString::fromLatin1(text)), std::nullopt) << '"' << text << '"';
}

// Read and write failures put a prefix before the payload, so an empty payload leaves the prefix
// with its trailing space. The unsupported and platform errors return their payload alone, which
// may be empty. Without a subject the wording is that of a clip.
TEST(EditorErrorTest, DescriptionsWrapThePayload) {
    const struct {
        EditorError error;
        const char* description;
    } table[] = {
        {EditorError::readFailed({}), "The clip could not be read: "},
        {EditorError::readFailed(QStringLiteral("The capture file is missing.")),
         "The clip could not be read: The capture file is missing."},
        {EditorError::writeFailed(QStringLiteral("disk full")), "The edited clip could not be written: disk full"},
        // A photo is never called a clip.
        {EditorError::readFailed(QStringLiteral("The image could not be opened."), EditorError::Subject::photo),
         "The photo could not be read: The image could not be opened."},
        {EditorError::writeFailed(QStringLiteral("disk full"), EditorError::Subject::photo),
         "The photo could not be written: disk full"},
        {EditorError::unsupported({}), ""},
        {EditorError::unsupported(QStringLiteral("Only photos can be cropped.")), "Only photos can be cropped."},
        {EditorError::noAudioTrack(), "This clip has no audio to clean up."},
        {EditorError::platform(QStringLiteral("Invalid data found when processing input")),
         "Invalid data found when processing input"},
    };
    for (const auto& row : table) EXPECT_EQ(row.error.errorDescription(), QString::fromUtf8(row.description));
}

// Both assets get the same path, kind and mode, so an id derived from any of these would be equal.
// Only an id made anew at each call passes.
TEST(CapturedAssetTest, EachCaptureGetsItsOwnId) {
    const CapturedAsset first = CapturedAsset::make(QStringLiteral("/tmp/a.heic"), CapturedAsset::Kind::still, CaptureMode::photo);
    const CapturedAsset second = CapturedAsset::make(QStringLiteral("/tmp/a.heic"), CapturedAsset::Kind::still, CaptureMode::photo);
    EXPECT_NE(first.id, second.id);
    EXPECT_FALSE(first.id.isNull());
    EXPECT_TRUE(first.created.isValid());
}

// A context nobody has filled in must change nothing: the ids name real neutral entries instead of
// being empty, and a missing aspect ratio is an empty optional, not a ratio of zero. Comparing
// zoom exactly is fine, as 1.0 has an exact binary form.
TEST(CaptureContextTest, DefaultsAreTheNeutralSettings) {
    const CaptureContext context;
    EXPECT_EQ(context.filterID, QStringLiteral("none"));
    EXPECT_EQ(context.effectID, QStringLiteral("none"));
    EXPECT_EQ(context.styleID, QStringLiteral("standard"));
    EXPECT_FALSE(context.aspectRatio.has_value());
    EXPECT_EQ(context.zoom, 1.0);
}

}  // namespace
