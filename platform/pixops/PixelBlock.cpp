/*
 * Gets zeroed memory from mmap for large blocks and from calloc for small ones, and remembers
 * which, because release must give it back the same way. Moves hand over pointer, size and that
 * flag together.
 */
#include "platform/pixops/PixelBlock.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t roundedUp(std::size_t n, std::size_t to)
{
    // Rounds up to a multiple of to: 3 MB becomes 4 MB for a 2 MB page.
    return (n + to - 1) / to * to;
}

}  // namespace

PixelBlock::PixelBlock(std::size_t bytes)
{
    if (bytes == 0) return;
    if (bytes >= kMappedFrom) {
        // Over-map by one huge page and trim to a 2 MB aligned range: the
        // kernel backs an aligned, advised range with huge pages where it can.
        // Fresh anonymous pages read as zero.
        const std::size_t size = roundedUp(bytes, kHugePage);
        // A size near the top of std::size_t wraps to a small number in the rounding.
        if (size < bytes) throw std::bad_alloc();
        void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = roundedUp(start, kHugePage);
        if (aligned > start) ::munmap(raw, aligned - start);
        // Head and tail add up to the one extra page. A start 0.5 MB past a boundary loses 1.5 MB
        // in front and 0.5 MB behind.
        const std::size_t tail = kHugePage - (aligned - start);
        if (tail) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
        _data = reinterpret_cast<unsigned char*>(aligned);
#if defined(MADV_HUGEPAGE)
        (void)::madvise(_data, size, MADV_HUGEPAGE);
#endif
        // The rounded size is kept, as munmap needs the full length of the mapping.
        _capacity = size;
        _mapped = true;
        return;
    }
    _data = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (!_data) throw std::bad_alloc();
    _capacity = bytes;
}

PixelBlock::~PixelBlock()
{
    release();
}

// The source is left empty, so its destructor frees nothing.
PixelBlock::PixelBlock(PixelBlock&& other) noexcept
    : _data(std::exchange(other._data, nullptr)),
      _capacity(std::exchange(other._capacity, 0)),
      _mapped(std::exchange(other._mapped, false))
{
}

PixelBlock& PixelBlock::operator=(PixelBlock&& other) noexcept
{
    if (this != &other) {
        release();
        _data = std::exchange(other._data, nullptr);
        _capacity = std::exchange(other._capacity, 0);
        _mapped = std::exchange(other._mapped, false);
    }
    return *this;
}

void PixelBlock::release() noexcept
{
    if (!_data) return;
    if (_mapped)
        ::munmap(_data, _capacity);
    else
        std::free(_data);
    _data = nullptr;
    _capacity = 0;
    _mapped = false;
}
