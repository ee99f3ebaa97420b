#pragma once

#include <atomic>
#include <cstdint>

// Intrusive reference-count base. The count starts at 1; holders raise it
// directly (++_nCount) and release with decrement(), which calls goingAway()
// when it reaches zero. The count itself is atomic; the objects built on it
// still belong to one thread at a time.
class MReferenceCounter {
public:
    MReferenceCounter() = default;
    MReferenceCounter(const MReferenceCounter&) = delete;
    MReferenceCounter& operator=(const MReferenceCounter&) = delete;

    int decrement()
    {
        const int left = --_nCount;
        if (left == 0) goingAway();
        return left;
    }
    int getCount() const { return _nCount; }

private:
    virtual void goingAway() = 0;

protected:
    virtual ~MReferenceCounter();

public:
    std::atomic<int32_t> _nCount{1};
};
