// Preloaded into the server by bench_end-to-end: counts the process's heap
// allocations (every malloc, calloc, realloc and aligned allocation, which
// operator new goes through), over the process and on each thread, and
// exports both counts, which the server's pair trace writes beside its
// stamps. The allocations themselves are glibc's.

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {
std::atomic<unsigned long> g_count{0};
// In the static TLS block of a library loaded at start-up: reading it
// allocates nothing.
__thread unsigned long t_count __attribute__((tls_model("initial-exec"))) = 0;
void counted()
{
    g_count.fetch_add(1, std::memory_order_relaxed);
    ++t_count;
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) unsigned long tracker_heap_allocations()
{
    return g_count.load(std::memory_order_relaxed);
}

__attribute__((visibility("default"))) unsigned long tracker_thread_heap_allocations()
{
    return t_count;
}

__attribute__((visibility("default"))) void* malloc(std::size_t n)
{
    counted();
    return __libc_malloc(n);
}

__attribute__((visibility("default"))) void* calloc(std::size_t n, std::size_t size)
{
    counted();
    return __libc_calloc(n, size);
}

__attribute__((visibility("default"))) void* realloc(void* p, std::size_t n)
{
    counted();
    return __libc_realloc(p, n);
}

__attribute__((visibility("default"))) void* memalign(std::size_t alignment, std::size_t n)
{
    counted();
    return __libc_memalign(alignment, n);
}

__attribute__((visibility("default"))) void* aligned_alloc(std::size_t alignment, std::size_t n)
{
    counted();
    return __libc_memalign(alignment, n);
}

__attribute__((visibility("default"))) int posix_memalign(void** out, std::size_t alignment,
                                                          std::size_t n)
{
    counted();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, n);
    if (!p && n) return ENOMEM;
    *out = p;
    return 0;
}
}
