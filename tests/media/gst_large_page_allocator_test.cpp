#include "media/gstreamer/gst_handles.h"
#include "media/gstreamer/gst_large_page_allocator.h"
#include "media/gstreamer/gst_runtime.h"
#include "platform/system/large_pages.h"

#include "support/memory_map.h"

#include <gst/app/gstappsink.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr gsize kLarge = LargePages::kPageBytes;

struct MemoryUnref {
    void operator()(GstMemory* memory) const { gst_memory_unref(memory); }
};
using MemoryPtr = std::unique_ptr<GstMemory, MemoryUnref>;
struct BufferUnref {
    void operator()(GstBuffer* buffer) const { gst_buffer_unref(buffer); }
};
using BufferPtr = std::unique_ptr<GstBuffer, BufferUnref>;

std::string typeOf(const GstMemory* memory) { return memory->allocator->mem_type; }

// The bytes of a memory as a mapping shows them.
std::vector<std::uint8_t> bytesOf(GstMemory* memory) {
    GstMapInfo info;
    if (!gst_memory_map(memory, &info, GST_MAP_READ)) return {};
    std::vector<std::uint8_t> bytes(info.data, info.data + info.size);
    gst_memory_unmap(memory, &info);
    return bytes;
}

class GstLargePageAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override { Gst::ensureInitialized(); }

    // An allocator of our own over GStreamer's system memory.
    static Gst::ObjectPtr<GstAllocator> madeOverSystemMemory() {
        const Gst::ObjectPtr<GstAllocator> system(gst_allocator_find(GST_ALLOCATOR_SYSMEM));
        return Gst::ObjectPtr<GstAllocator>(Gst::makeLargePageAllocator(system.get()));
    }
};

// Once GStreamer is set up, every buffer whose pipeline does not choose an
// allocator gets a block of its own on large pages when it is picture-sized,
// and ordinary memory when it is small.
TEST_F(GstLargePageAllocatorTest, TheDefaultAllocatorMapsPictureSizedBlocksOnLargePages) {
    const BufferPtr picture(gst_buffer_new_allocate(nullptr, 1280 * 720 * 4, nullptr));
    ASSERT_TRUE(picture);
    GstMemory* memory = gst_buffer_peek_memory(picture.get(), 0);
    EXPECT_EQ(typeOf(memory), "OrluneLargePages");
    GstMapInfo info;
    ASSERT_TRUE(gst_memory_map(memory, &info, GST_MAP_WRITE));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(info.data) % kLarge, 0U);
    std::memset(info.data, 0x33, info.size);
    const std::optional<bool> asked = MemoryMap::asksForLargePages(info.data);
    gst_memory_unmap(memory, &info);
    EXPECT_NE(asked, std::optional<bool>(false));

    const BufferPtr sound(gst_buffer_new_allocate(nullptr, 4096, nullptr));
    ASSERT_TRUE(sound);
    EXPECT_EQ(typeOf(gst_buffer_peek_memory(sound.get(), 0)), GST_ALLOCATOR_SYSMEM);
}

// What the caller asks of a block is kept: prefix and padding outside the
// data and zeroed, the data aligned as asked, its size exact.
TEST_F(GstLargePageAllocatorTest, ABlockKeepsItsPrefixPaddingAndAlignment) {
    const Gst::ObjectPtr<GstAllocator> allocator = madeOverSystemMemory();
    GstAllocationParams params;
    gst_allocation_params_init(&params);
    params.flags = static_cast<GstMemoryFlags>(GST_MEMORY_FLAG_ZERO_PREFIXED | GST_MEMORY_FLAG_ZERO_PADDED);
    params.align = 127;
    params.prefix = 100;
    params.padding = 60;
    const MemoryPtr memory(gst_allocator_alloc(allocator.get(), kLarge, &params));
    ASSERT_TRUE(memory);
    EXPECT_EQ(typeOf(memory.get()), "OrluneLargePages");
    EXPECT_EQ(memory->size, kLarge);
    EXPECT_EQ(memory->offset, 100U);
    EXPECT_EQ(memory->maxsize, kLarge + 160);
    GstMapInfo info;
    ASSERT_TRUE(gst_memory_map(memory.get(), &info, GST_MAP_READWRITE));
    EXPECT_EQ(info.size, kLarge);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(info.data - 100) % 128, 0U);
    for (int i = 1; i <= 100; ++i) ASSERT_EQ(info.data[-i], 0) << i;
    for (gsize i = 0; i < 60; ++i) ASSERT_EQ(info.data[info.size + i], 0) << i;
    info.data[info.size - 1] = 7;
    gst_memory_unmap(memory.get(), &info);

    // Below a large page, the allocator it was made over gives the block.
    const MemoryPtr small(gst_allocator_alloc(allocator.get(), 1000, &params));
    ASSERT_TRUE(small);
    EXPECT_EQ(typeOf(small.get()), GST_ALLOCATOR_SYSMEM);
    EXPECT_EQ(small->offset, 100U);
}

// Parts of a block show its bytes without copying them, two neighbouring
// parts are known to be one stretch, and a copy is a block of its own.
TEST_F(GstLargePageAllocatorTest, PartsAndCopiesShowTheBlocksBytes) {
    const gsize size = 3 * kLarge;
    const MemoryPtr whole(gst_allocator_alloc(madeOverSystemMemory().get(), size, nullptr));
    ASSERT_TRUE(whole);
    GstMapInfo info;
    ASSERT_TRUE(gst_memory_map(whole.get(), &info, GST_MAP_WRITE));
    for (gsize i = 0; i < size; ++i) info.data[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    std::vector<std::uint8_t> expected(info.data, info.data + size);
    gst_memory_unmap(whole.get(), &info);

    const MemoryPtr first(gst_memory_share(whole.get(), 1000, 5000));
    const MemoryPtr second(gst_memory_share(whole.get(), 6000, -1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(bytesOf(first.get()), std::vector<std::uint8_t>(expected.begin() + 1000, expected.begin() + 6000));
    EXPECT_EQ(bytesOf(second.get()), std::vector<std::uint8_t>(expected.begin() + 6000, expected.end()));
    gsize offset = 0;
    EXPECT_TRUE(gst_memory_is_span(first.get(), second.get(), &offset));
    EXPECT_EQ(offset, 1000U);
    EXPECT_FALSE(gst_memory_is_span(second.get(), first.get(), nullptr));

    // A part of a part reads from the same block.
    const MemoryPtr inner(gst_memory_share(second.get(), 10, 20));
    ASSERT_TRUE(inner);
    EXPECT_EQ(bytesOf(inner.get()), std::vector<std::uint8_t>(expected.begin() + 6010, expected.begin() + 6030));

    const MemoryPtr copy(gst_memory_copy(whole.get(), kLarge, kLarge));
    ASSERT_TRUE(copy);
    EXPECT_EQ(bytesOf(copy.get()), std::vector<std::uint8_t>(expected.begin() + kLarge, expected.begin() + 2 * kLarge));
}

// A camera-sized pipeline that chooses no allocator of its own delivers its
// pictures in such blocks, with the pixels the source made.
TEST_F(GstLargePageAllocatorTest, ACameraPipelinesPicturesComeInLargePageBlocks) {
    GError* error = nullptr;
    const Gst::ElementPtr pipeline = Gst::adoptElement(gst_parse_launch(
        "videotestsrc num-buffers=3 pattern=white ! video/x-raw,width=1280,height=720 ! videoconvert ! "
        "video/x-raw,format=BGRA ! appsink name=sink sync=false",
        &error));
    const Gst::ErrorPtr failure(error);
    ASSERT_TRUE(pipeline) << (failure ? failure->message : "");
    const Gst::ElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
    ASSERT_EQ(gst_element_set_state(pipeline.get(), GST_STATE_PLAYING), GST_STATE_CHANGE_ASYNC);
    int pictures = 0;
    while (GstSample* pulled = gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 5 * GST_SECOND)) {
        const Gst::SamplePtr sample(pulled);
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        ASSERT_EQ(gst_buffer_n_memory(buffer), 1U);
        // Mapped first: the block came from the streaming thread, and mapping
        // is where our allocator takes it over (platform/system/thread_handoff.h).
        GstMapInfo info;
        ASSERT_TRUE(gst_buffer_map(buffer, &info, GST_MAP_READ));
        EXPECT_EQ(typeOf(gst_buffer_peek_memory(buffer, 0)), "OrluneLargePages");
        EXPECT_EQ(info.size, gsize{1280 * 720 * 4});
        const bool white = std::all_of(info.data, info.data + info.size, [](std::uint8_t byte) { return byte == 255; });
        gst_buffer_unmap(buffer, &info);
        EXPECT_TRUE(white);
        ++pictures;
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    EXPECT_EQ(pictures, 3);
}

}  // namespace
