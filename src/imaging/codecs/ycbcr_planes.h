#pragma once

#include <cstddef>
#include <cstdint>

// A view of an 8-bit picture stored as 4:2:0 YCbCr in three planes: luma at
// full size, each chroma plane at half the width and height (rounded up).
// The memory belongs to whoever handed out the view.
struct YCbCr420 {
    struct Plane {
        const std::uint8_t* data = nullptr;
        std::ptrdiff_t stride = 0;  // bytes from one row to the next

        const std::uint8_t* row(int index) const { return data + index * stride; }
    };

    int width = 0;
    int height = 0;
    Plane y, cb, cr;

    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
};
