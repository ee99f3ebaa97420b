#pragma once

#include <cstddef>
#include <new>

// Blocks of `Size` bytes kept per thread when freed, for the thread's next
// ones: objects made and dropped again and again (vector storage, search
// tree nodes) take no heap block in the steady state. A block may be freed
// on another thread than the one that took it; each thread keeps at most
// `Kept` and gives them back to the heap when it ends. `Tag` tells the users
// apart. The address sanitizer sees every block on its own.
template <class Tag, std::size_t Size, unsigned int Kept = 4096>
class BlockRecycler {
public:
    static_assert(Size >= sizeof(void*), "a block holds the link to the next");

    static void* allocate()
    {
        List& list = t_list;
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
        if (list.closed || list.count >= kKept) {
            ::operator delete(p);
            return;
        }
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
    // Plain data, so that it can still be read while the thread's other
    // objects are destroyed.
    struct List {
        void* head;
        unsigned int count;
        bool closed;  // the thread is ending: blocks go back to the heap
    };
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
