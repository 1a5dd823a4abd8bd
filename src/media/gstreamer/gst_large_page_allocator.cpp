/*
 * Implements a GstAllocator subclass through GObject's C machinery: a request whose total size
 * reaches LargePages::kPageBytes gets a mapping of its own, and a smaller one goes to the wrapped
 * allocator. A block's record starts with its GstMemory, so GStreamer passes a plain GstMemory
 * pointer around and the callbacks cast it back. Records leave through handedOut() and come back
 * through recordOf(), a release and acquire pair that must stay matched. A shared part copies the
 * data pointer and leaves the mapping with the root block.
 */
#include "media/gstreamer/gst_large_page_allocator.h"

#include "platform/system/large_pages.h"
#include "platform/system/thread_handoff.h"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace {

// One block, or a part of another one's (shared: no mapping of its own).
struct LargePageMemory {
    GstMemory memory;
    std::uint8_t* data;  // where the block's maxsize bytes begin
    std::optional<LargePages::Mapping> mapping;
};
static_assert(std::is_standard_layout_v<LargePageMemory>, "a GstMemory must be the start of the block record");

// A block record is made on the thread that allocates it and handed through
// GStreamer's queues to the threads that map, share and free it.
LargePageMemory* recordOf(GstMemory* memory) {
    auto* const record = reinterpret_cast<LargePageMemory*>(memory);
    ThreadHandoff::acquire(record);
    return record;
}

GstMemory* handedOut(LargePageMemory* record) {
    ThreadHandoff::release(record);
    return &record->memory;
}

constexpr const char* kMemoryType = "OrluneLargePages";

}  // namespace

extern "C" {
struct OrluneLargePageAllocator {
    GstAllocator parent;
    GstAllocator* small;
};
struct OrluneLargePageAllocatorClass {
    GstAllocatorClass parentClass;
};
}

G_DEFINE_TYPE(OrluneLargePageAllocator, orlune_large_page_allocator, GST_TYPE_ALLOCATOR)

namespace {

GstMemory* allocate(GstAllocator* allocator, gsize size, GstAllocationParams* params) {
    auto* self = reinterpret_cast<OrluneLargePageAllocator*>(allocator);
    const gsize maxsize = size + params->prefix + params->padding;
    if (maxsize < LargePages::kPageBytes) return gst_allocator_alloc(self->small, size, params);
    // Fresh mappings are zero-filled, as a zeroed prefix or padding asks; a
    // large-page boundary meets any alignment asked for.
    std::optional<LargePages::Mapping> mapping = LargePages::Mapping::make(maxsize);
    if (!mapping) return nullptr;
    // A braced list is evaluated left to right, so the data pointer is read before the mapping is
    // moved from; the order of the fields matters here.
    auto* record = new LargePageMemory{{}, static_cast<std::uint8_t*>(mapping->data()), std::move(mapping)};
    // Alignments are masks of the form 2^n - 1, so OR keeps the stricter one: 7 | 15 is 15.
    gst_memory_init(&record->memory, static_cast<GstMemoryFlags>(params->flags), allocator, nullptr, maxsize,
                    params->align | gst_memory_alignment, params->prefix, size);
    return handedOut(record);
}

// Deleting a part frees its record alone, as its mapping is empty. GStreamer keeps a reference on
// the parent for each part, so the root's pages outlast them.
void release(GstAllocator*, GstMemory* memory) { delete recordOf(memory); }

// This is the start of the whole block even for a part: gst_memory_map() adds the memory's offset
// itself.
gpointer map(GstMemory* memory, gsize, GstMapFlags) { return recordOf(memory)->data; }

void unmap(GstMemory*) {}

GstMemory* share(GstMemory* memory, gssize offset, gssize size) {
    // A part of a part hangs from the same root, so parents are never more than one level deep.
    GstMemory* parent = memory->parent ? memory->parent : memory;
    // A size of -1 asks for the rest: offset 1000 in a memory of 4096 bytes gives 3096.
    if (size == -1) size = static_cast<gssize>(memory->size) - offset;
    auto* part = new LargePageMemory{{}, recordOf(memory)->data, std::nullopt};
    gst_memory_init(&part->memory,
                    static_cast<GstMemoryFlags>(GST_MINI_OBJECT_FLAGS(parent) | GST_MINI_OBJECT_FLAG_LOCK_READONLY),
                    memory->allocator, parent, memory->maxsize, memory->align, memory->offset + offset,
                    static_cast<gsize>(size));
    return handedOut(part);
}

gboolean isSpan(GstMemory* first, GstMemory* second, gsize* offset) {
    // GStreamer asks this only of memories with a common parent, so first->parent is not null
    // here.
    if (offset) *offset = first->offset - first->parent->offset;
    return recordOf(first)->data + first->offset + first->size == recordOf(second)->data + second->offset;
}

void finalize(GObject* object) {
    auto* self = reinterpret_cast<OrluneLargePageAllocator*>(object);
    if (self->small) gst_object_unref(std::exchange(self->small, nullptr));
    G_OBJECT_CLASS(orlune_large_page_allocator_parent_class)->finalize(object);
}

}  // namespace

static void orlune_large_page_allocator_class_init(OrluneLargePageAllocatorClass* klass) {
    GST_ALLOCATOR_CLASS(klass)->alloc = &allocate;
    GST_ALLOCATOR_CLASS(klass)->free = &release;
    G_OBJECT_CLASS(klass)->finalize = &finalize;
}

static void orlune_large_page_allocator_init(OrluneLargePageAllocator* self) {
    GstAllocator* allocator = &self->parent;
    allocator->mem_type = kMemoryType;
    allocator->mem_map = &map;
    allocator->mem_unmap = &unmap;
    allocator->mem_share = &share;
    allocator->mem_is_span = &isSpan;
    self->small = nullptr;
}

namespace Gst {

GstAllocator* makeLargePageAllocator(GstAllocator* small) {
    auto* self = static_cast<OrluneLargePageAllocator*>(g_object_new(orlune_large_page_allocator_get_type(), nullptr));
    gst_object_ref_sink(self);
    self->small = static_cast<GstAllocator*>(gst_object_ref(small));
    return &self->parent;
}

void useLargePagesByDefault() {
    GstAllocator* current = gst_allocator_find(nullptr);
    if (!current) return;
    // The default takes over the new allocator's reference.
    gst_allocator_set_default(makeLargePageAllocator(current));
    // Drops the reference gst_allocator_find() gave; the new allocator holds its own.
    gst_object_unref(current);
}

}  // namespace Gst
