#include "platform/handleref/MReferenceCounter.h"

MReferenceCounter::~MReferenceCounter() = default;

int MReferenceCounter::decrement()
{
    const int left = --_nCount;
    if (left == 0)
        goingAway();
    return left;
}
