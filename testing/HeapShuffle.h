#pragma once

// For tests of results that must not depend on where objects lie in memory.

#include <cstddef>
#include <memory>
#include <random>
#include <vector>

namespace testsupport {

// Allocates blocks of random sizes (from the seed) and frees every other one,
// so that what is allocated next, while it lives, lands in other places and
// in another address order than in an undisturbed heap. Each seed gives its
// own layout.
class HeapShuffle {
public:
    explicit HeapShuffle(unsigned int seed)
    {
        std::mt19937 gen(seed);
        const std::size_t count = gen() % 300;
        _kept.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t size = 16 + gen() % 2000;
            _kept.emplace_back(new char[size]);
            _kept.back()[size - 1] = 1;  // touched: the allocation stays
        }
        for (std::size_t i = 0; i < count; i += 2) _kept[i].reset();
    }
    HeapShuffle(const HeapShuffle&) = delete;
    HeapShuffle& operator=(const HeapShuffle&) = delete;

private:
    std::vector<std::unique_ptr<char[]>> _kept;
};

}  // namespace testsupport
