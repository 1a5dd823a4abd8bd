#include "media/memory/large_page_mat_allocator.h"
#include "platform/system/large_pages.h"

#include "support/memory_map.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstdint>

namespace {

constexpr std::uintptr_t kLarge = LargePages::kPageBytes;

cv::Mat madeWithLargePages(cv::Size size, int type) {
    cv::Mat picture;
    picture.allocator = &LargePageMatAllocator::instance();
    picture.create(size, type);
    return picture;
}

// A picture of a large page or more lies on large pages, in packed rows, and
// its block goes when the last matrix that shows any part of it goes.
TEST(LargePageMatAllocatorTest, APictureLiesOnLargePagesUntilItsLastHolderGoes) {
    cv::Mat picture = madeWithLargePages(cv::Size(1020, 1061), CV_8UC4);
    ASSERT_FALSE(picture.empty());
    const std::uint8_t* const data = picture.data;
    const std::size_t bytes = picture.total() * picture.elemSize();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % kLarge, 0U);
    EXPECT_TRUE(picture.isContinuous());
    EXPECT_EQ(picture.step[0], 1020U * 4);
    const std::optional<bool> asked = MemoryMap::asksForLargePages(data);
    EXPECT_NE(asked, std::optional<bool>(false));

    picture.setTo(cv::Scalar(1, 2, 3, 4));
    cv::Mat corner = picture(cv::Rect(1000, 1050, 20, 11));
    corner.setTo(cv::Scalar(9, 9, 9, 9));
    const cv::Mat copy = picture.clone();
    EXPECT_EQ(copy.at<cv::Vec4b>(0, 0), cv::Vec4b(1, 2, 3, 4));
    EXPECT_EQ(copy.at<cv::Vec4b>(1060, 1019), cv::Vec4b(9, 9, 9, 9));

    picture.release();
    EXPECT_TRUE(MemoryMap::isMapped(data, bytes));
    EXPECT_EQ(corner.at<cv::Vec4b>(10, 19), cv::Vec4b(9, 9, 9, 9));
    corner.release();
    EXPECT_FALSE(MemoryMap::isMapped(data, bytes));
}

// Smaller pictures are not worth a mapping of their own: OpenCV's own
// allocator makes them.
TEST(LargePageMatAllocatorTest, SmallPicturesComeFromOpenCvsOwnAllocator) {
    const cv::Mat small = madeWithLargePages(cv::Size(64, 48), CV_8UC4);
    ASSERT_FALSE(small.empty());
    EXPECT_EQ(small.u->currAllocator, cv::Mat::getStdAllocator());
    const cv::Mat large = madeWithLargePages(cv::Size(1920, 1080), CV_8UC3);
    EXPECT_EQ(large.u->currAllocator, &LargePageMatAllocator::instance());
}

}  // namespace
