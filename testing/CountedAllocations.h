#pragma once

// Counts every C++ allocation of the test program. Include it in one source
// file of a test program only: it replaces the program's operator new.

#include <atomic>
#include <cstdlib>
#include <new>

namespace testsupport {

inline std::atomic<unsigned long>& allocationCount()
{
    static std::atomic<unsigned long> count{0};
    return count;
}

}  // namespace testsupport

void* operator new(std::size_t n)
{
    testsupport::allocationCount().fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
