#pragma once

#include <cstddef>
#include <mutex>
#include <new>

// Blocks of `Size` bytes kept per thread when freed, for the thread's next
// ones: objects made and dropped again and again (vector storage, search
// tree nodes) take no heap block in the steady state. A block may be freed
// on another thread than the one that took it. A thread keeps at most
// `Kept` (and 256) and gives them back to the heap when it ends; at that
// count it hands half of its blocks to a list shared by every thread, where
// a thread without blocks takes them: blocks made on a worker and freed on
// the caller's thread serve the worker again. `Tag` tells the
// users apart. The address sanitizer sees every block on its own.
template <class Tag, std::size_t Size, unsigned int Kept = 4096>
class BlockRecycler {
public:
    static_assert(Size >= sizeof(void*), "a block holds the link to the next");

    static void* allocate()
    {
        List& list = t_list;
        if (!list.head && kKept > 0) refill(list);
        if (void* p = list.head) {
            list.head = *static_cast<void**>(p);
            --list.count;
            return p;
        }
        (void)&t_owner;  // its end of thread is registered
        return ::operator new(Size);
    }
    static void release(void* p) noexcept
    {
        if (!p) return;
        List& list = t_list;
        if (list.closed || kKept == 0) {
            ::operator delete(p);
            return;
        }
        if (list.count >= kLocal) spill(list);
        *static_cast<void**>(p) = list.head;
        list.head = p;
        ++list.count;
    }

private:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr unsigned int kKept = 0;
#else
    static constexpr unsigned int kKept = Kept;
#endif
    // Blocks a thread holds before it hands half of them on.
    static constexpr unsigned int kLocal = kKept < 256 ? kKept : 256;
    // Plain data, so that it can still be read while the thread's other
    // objects are destroyed.
    struct List {
        void* head;
        unsigned int count;
        bool closed;  // the thread is ending: blocks go back to the heap
    };
    struct Shared {
        std::mutex lock;
        void* head = nullptr;
        unsigned int count = 0;
    };
    // Never destroyed: threads that end late still find it.
    static Shared& shared()
    {
        static Shared* const s = new Shared;
        return *s;
    }
    // Half of the thread's blocks (at least one) to the shared list, or to
    // the heap past its limit of four times `Kept`.
    static void spill(List& list) noexcept
    {
        unsigned int n = list.count / 2 ? list.count / 2 : 1;
        Shared& s = shared();
        const std::lock_guard<std::mutex> hold(s.lock);
        while (n-- && list.head) {
            void* p = list.head;
            list.head = *static_cast<void**>(p);
            --list.count;
            if (s.count >= 4 * kKept) {
                ::operator delete(p);
                continue;
            }
            *static_cast<void**>(p) = s.head;
            s.head = p;
            ++s.count;
        }
    }
    // Up to half of kLocal (at least one) from the shared list.
    static void refill(List& list)
    {
        Shared& s = shared();
        const std::lock_guard<std::mutex> hold(s.lock);
        for (unsigned int n = kLocal / 2 ? kLocal / 2 : 1; n && s.head; --n) {
            void* p = s.head;
            s.head = *static_cast<void**>(p);
            --s.count;
            *static_cast<void**>(p) = list.head;
            list.head = p;
            ++list.count;
        }
    }
    struct Owner {
        ~Owner()
        {
            List& list = t_list;
            list.closed = true;
            while (void* p = list.head) {
                list.head = *static_cast<void**>(p);
                ::operator delete(p);
            }
            list.count = 0;
        }
    };
    static inline thread_local List t_list{nullptr, 0, false};
    static inline thread_local Owner t_owner;
};
