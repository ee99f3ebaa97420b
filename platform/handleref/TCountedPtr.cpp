/*
 * Drops one reference and, at zero, deletes the object and then its count block.
 */
#include "platform/handleref/TCountedPtr.h"

CountedPtrImpl::~CountedPtrImpl() = default;

void CountedPtrImpl::removeReference()
{
    if (--_nCount == 0) {
        // Must come first, because the pointer to the object is kept in this block.
        destroyObject();
        delete this;
    }
}
