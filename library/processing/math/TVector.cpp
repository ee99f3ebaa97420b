/*
 * Supplies the shared storage behind vectors and matrices, and their text output. A buffer's byte
 * size decides where it lives: inside the storage object, in a recycled block of fixed size, in a
 * recycled power-of-two block, or on the plain heap. The same size is read again on release to
 * find the way back, so allocate, deallocate and the two switches on the size class must agree.
 * Holders share one object by count; getOwnCopy splits a share off before a write, and goingAway
 * ends the object.
 */
#include "library/processing/math/TVector.h"

#include <cstring>
#include <ostream>

#include "library/processing/math/BlockRecycler.h"

namespace {

// Declared but not defined here: as template arguments they keep the recycler types distinct even
// where block sizes are equal.
struct StorageObjects;
struct StorageBuffers;
// The storage objects, and the element buffers too large for their inline
// room up to kPooledBuffer bytes (4 x 4 and 6 x 6 matrices, a few points).
constexpr std::size_t kPooledBuffer = 512;
using Objects = BlockRecycler<StorageObjects, sizeof(Allocator)>;
using Buffers = BlockRecycler<StorageBuffers, kPooledBuffer>;

// Larger buffers up to 64 KiB (a fit's window, its Jacobian) in blocks of a
// power of two from 1 KiB, a few of each size kept per thread.
template <unsigned int Class>
struct LargeBuffers;
constexpr unsigned int kLargeClasses = 7;
constexpr std::size_t kLargestPooled = std::size_t(1024) << (kLargeClasses - 1);
template <unsigned int Class>
using Large = BlockRecycler<LargeBuffers<Class>, std::size_t(1024) << Class, 8>;

// Smallest c with 1024 << c >= size: 513 and 1024 give 0, 1025 gives 1, 3000 gives 2 (4096 bytes),
// 65536 gives 6. Callers keep size at or below kLargestPooled, as the switches send larger classes
// to the last one.
unsigned int largeClass(std::size_t size)
{
    unsigned int c = 0;
    while ((std::size_t(1024) << c) < size) ++c;
    return c;
}

// The class is a template argument, so the run-time value has to be mapped to a type by a switch.
void* takeLarge(std::size_t size)
{
    switch (largeClass(size)) {
        case 0:
            return Large<0>::allocate();
        case 1:
            return Large<1>::allocate();
        case 2:
            return Large<2>::allocate();
        case 3:
            return Large<3>::allocate();
        case 4:
            return Large<4>::allocate();
        case 5:
            return Large<5>::allocate();
        default:
            return Large<6>::allocate();
    }
}

// size must be the one given to takeLarge, or the block goes to the recycler of another block
// size.
void giveLarge(void* p, std::size_t size) noexcept
{
    switch (largeClass(size)) {
        case 0:
            Large<0>::release(p);
            break;
        case 1:
            Large<1>::release(p);
            break;
        case 2:
            Large<2>::release(p);
            break;
        case 3:
            Large<3>::release(p);
            break;
        case 4:
            Large<4>::release(p);
            break;
        case 5:
            Large<5>::release(p);
            break;
        default:
            Large<6>::release(p);
            break;
    }
}
// A further class needs its own case in both switches; otherwise default would serve it with 64
// KiB blocks.
static_assert(kLargeClasses == 7, "one case per class");

}  // namespace

// A derived class of another size falls through to the global heap, and operator delete makes the
// same test on the same size.
void* Allocator::operator new(std::size_t bytes)
{
    return bytes == sizeof(Allocator) ? Objects::allocate() : ::operator new(bytes);
}

void Allocator::operator delete(void* p, std::size_t bytes) noexcept
{
    if (bytes == sizeof(Allocator))
        Objects::release(p);
    else
        ::operator delete(p);
}

// Leaves the data pointer null, unlike a size of 0 passed to the other constructor, which points
// at the inline room.
Allocator::Allocator() = default;

Allocator::Allocator(unsigned int size, const void* src)
{
    allocate(src, size);
}

// Does not release an outside buffer; goingAway does that before the delete.
Allocator::~Allocator() = default;

// Without src the bytes stay unset. Pointer and size are stored after the block is obtained, so a
// throwing allocation leaves both as they were.
void Allocator::allocate(const void* src, unsigned int size)
{
    if (size <= kInlineSize) {
        _pData = _inline;
    } else if (size <= kPooledBuffer) {
        _pData = static_cast<unsigned char*>(Buffers::allocate());
    } else if (size <= kLargestPooled) {
        _pData = static_cast<unsigned char*>(takeLarge(size));
    } else {
        _pData = new unsigned char[size];
    }
    _nSize = size;
    if (src && _pData && size) std::memcpy(_pData, src, size);
}

void Allocator::deallocate()
{
    // The inline room is part of the object and must not reach a release call.
    if (_pData && _pData != _inline) {
        if (_nSize <= kPooledBuffer)
            Buffers::release(_pData);
        else if (_nSize <= kLargestPooled)
            giveLarge(_pData, _nSize);
        else
            delete[] _pData;
    }
    // Null and 0 make a second call harmless and let allocate be called again.
    _pData = nullptr;
    _nSize = 0;
}

void Allocator::copy(const void* src, unsigned int n)
{
    // memmove: callers may refill a buffer from inside itself.
    if (src && _pData && n) std::memmove(_pData, src, n);
}

void Allocator::zeroed(void* p, unsigned int n)
{
    if (p && n) std::memset(p, 0, n);
}

Allocator* Allocator::getOwnCopy()
{
    if (_nCount == 1) return this;
    // The copy is made before the share is given up, so a failed allocation
    // leaves the caller's share intact.
    Allocator* own = _pData ? new Allocator(_nSize, _pData) : new Allocator();
    // The object may delete itself here if the other holders have let go meanwhile, so it is not
    // touched afterwards.
    decrement();
    return own;
}

void Allocator::goingAway()
{
    deallocate();
    delete this;
}

namespace tvector_detail {

void throwBadSize()
{
    MATH_THROW("Invalid size value");
}

// The negative test comes first, as the cast would turn -1 into a huge count. With 8-byte elements
// 536870911 passes (4294967288 bytes) and 536870912 raises.
unsigned int byteSize(long long n, unsigned int elemSize)
{
    if (n < 0 ||
        static_cast<unsigned long long>(n) * elemSize > std::numeric_limits<uint32_t>::max())
        throwBadSize();
    return static_cast<unsigned int>(n * elemSize);
}

}  // namespace tvector_detail

// Counterparts of the extern template declarations in the header; without them, users of these
// types would fail to link.
template class TVector<double>;
template class TVector<int>;
template class TArray<double>;

namespace {

// Fixed notation for the elements; only the float-field bits are restored.
class FixedScope {
public:
    explicit FixedScope(std::ostream& os) : _os(os), _saved(os.flags())
    {
        _os.setf(std::ios::fixed, std::ios::floatfield);
    }
    // Runs on an exception too, so a stream set to throw gets its notation back.
    ~FixedScope() { _os.setf(_saved & std::ios::floatfield, std::ios::floatfield); }
    FixedScope(const FixedScope&) = delete;
    FixedScope& operator=(const FixedScope&) = delete;

private:
    std::ostream& _os;
    std::ios::fmtflags _saved;
};

}  // namespace

std::ostream& operator<<(std::ostream& os, const TVector<double>& v)
{
    FixedScope fixed(os);
    os << "Row(" << v.getSize() << ")" << std::endl;
    // Read through the const form, so printing does not unshare the storage.
    const double* p = v.data();
    for (int i = 0; i < v.getSize(); ++i) os << p[i] << "  ";
    return os;
}

// Each row opens with its line end, so the text ends without one and an array of no rows prints
// just the size line.
std::ostream& operator<<(std::ostream& os, const TArray<double>& a)
{
    FixedScope fixed(os);
    os << "Row(" << a.getRow() << ") x Col(" << a.getCol() << ")";
    for (int i = 0; i < a.getRow(); ++i) {
        os << std::endl;
        for (int j = 0; j < a.getCol(); ++j) os << a.at(i, j) << "  ";
    }
    return os;
}
