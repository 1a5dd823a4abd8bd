#pragma once

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

// Pictures a test writes for a person to look at are checked by the test too:
// a picture of nothing (a window that never painted, a grab of an empty
// screen, a fully transparent render) fails at once instead of waiting for
// someone to open the file.
namespace PictureChecks {

// How far apart the darkest and lightest levels of one channel (red, green,
// blue or alpha) must lie for a picture to show something: a flat colour
// with a little noise or dithering stays below it.
inline constexpr int kLeastSpread = 8;

// The widest spread of levels over the four channels of every pixel; 0 for a
// null picture.
int spread(const QImage& picture);

}  // namespace PictureChecks

// Whether a picture holds nothing to look at: null, or one flat colour.
bool isBlank(const QImage& picture);

// For EXPECT_TRUE / ASSERT_TRUE: fails, naming the picture's size and spread,
// when it is blank.
::testing::AssertionResult isNotBlank(const QImage& picture);

// Keeps `picture` for a person to look at, as <build folder>/pictures/<folder>/<name>,
// once it is checked not blank. For EXPECT_TRUE / ASSERT_TRUE: fails when the
// picture is blank or cannot be written, naming the file.
::testing::AssertionResult keepPicture(const QImage& picture, const QString& folder, const QString& name);
