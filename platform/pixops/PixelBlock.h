#pragma once

#include <cstddef>

// Zero-filled bytes for pixels. A block of an image's size (1 MB and more)
// is mapped on its own, 2 MB aligned and asked for huge pages, so that a pass
// over a cold image walks one page table entry rather than hundreds; smaller
// blocks come from the heap. Releases its bytes when destroyed.
class PixelBlock {
public:
    PixelBlock() = default;
    // bytes zero bytes; raises std::bad_alloc when none are left.
    explicit PixelBlock(std::size_t bytes);
    ~PixelBlock();
    PixelBlock(PixelBlock&& other) noexcept;
    PixelBlock& operator=(PixelBlock&& other) noexcept;
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;

    unsigned char* data() const { return _data; }
    // Bytes usable (at least those asked for).
    std::size_t capacity() const { return _capacity; }
    // Whether the bytes are a mapping of their own (huge pages asked for).
    bool isMapped() const { return _mapped; }

    // From this size on a block is mapped.
    static constexpr std::size_t kMappedFrom = std::size_t(1) << 20;

private:
    void release() noexcept;

    unsigned char* _data = nullptr;
    std::size_t _capacity = 0;
    bool _mapped = false;
};
