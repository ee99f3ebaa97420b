#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <limits>

#include "library/processing/math/MathError.h"
#include "platform/handleref/MReferenceCounter.h"

// Reference-counted byte buffer shared by the copies of a vector or matrix.
// Always created on the heap; it deletes itself when the last holder calls
// decrement().
class Allocator : public MReferenceCounter {
public:
    Allocator();
    // Allocates size bytes; copies them from src when src is given.
    Allocator(unsigned int size, const void* src);

    // Sets a new buffer of size bytes (copied from src when given). The old
    // buffer is not released: call deallocate() first.
    void allocate(const void* src, unsigned int size);
    void deallocate();
    // Copies n bytes (at most the size) from src into the buffer.
    void copy(const void* src, unsigned int n);
    static void zeroed(void* p, unsigned int n);

    // This object when its holder is alone, else a private byte copy (the
    // caller's share of this object is given up). The caller stores the
    // returned pointer in place of its own.
    Allocator* getOwnCopy();

    // Storage objects come from a small per-thread list of freed ones: the
    // vectors and matrices of a computation that runs again and again take
    // no heap block in the steady state. An object may be freed on another
    // thread than the one that made it.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p, std::size_t bytes) noexcept;

    unsigned int getSize() const { return _nSize; }
    unsigned char* getDataPtr() { return _pData; }
    const unsigned char* getDataPtr() const { return _pData; }

protected:
    ~Allocator() override;

private:
    void goingAway() override;

    // Buffers up to kInlineSize bytes (small vectors, 3 x 3 and 2 x 6
    // blocks) live inside the object: one allocation, next to the count.
    static constexpr unsigned int kInlineSize = 96;

    uint32_t _nSize = 0;
    unsigned char* _pData = nullptr;
    alignas(double) unsigned char _inline[kInlineSize];
};

namespace tvector_detail {
// Raises "Invalid size value": a negative element count or dimension, or one
// whose byte size does not fit the 32-bit size of the storage.
[[noreturn]] void throwBadSize();
// Byte size of n elements of elemSize bytes, checked as above.
unsigned int byteSize(long long n, unsigned int elemSize);
}  // namespace tvector_detail

// Copy-on-write element storage: copies share the Allocator; any operation
// that may write elements first makes the storage private.
template <class T>
class TVector {
public:
    TVector() : _pAllocator(new Allocator(0, nullptr)) {}
    explicit TVector(int n) : TVector(nullptr, n) {}
    explicit TVector(unsigned int n) : TVector(nullptr, n) {}
    // n elements copied from p (left unset when p is null).
    TVector(const T* p, int n)
        : _pAllocator(new Allocator(tvector_detail::byteSize(n, sizeof(T)), p))
    {
    }
    TVector(const T* p, unsigned int n)
        : _pAllocator(new Allocator(tvector_detail::byteSize(n, sizeof(T)), p))
    {
    }
    TVector(const TVector& v) : _pAllocator(v._pAllocator) { ++_pAllocator->_nCount; }
    TVector& operator=(const TVector& v)
    {
        if (this != &v) {
            ++v._pAllocator->_nCount;
            _pAllocator->decrement();
            _pAllocator = v._pAllocator;
        }
        return *this;
    }
    virtual ~TVector() { _pAllocator->decrement(); }

    int getSize() const { return static_cast<int>(_pAllocator->getSize() / sizeof(T)); }
    unsigned int size() const { return _pAllocator->getSize() / sizeof(T); }

    // Unchecked element access; the non-const forms unshare.
    T& operator[](int i) { return ownData()[i]; }
    T& operator[](unsigned int i) { return ownData()[i]; }
    const T& operator[](int i) const { return cdata()[i]; }
    const T& operator[](unsigned int i) const { return cdata()[i]; }

    T* begin() { return ownData(); }
    const T* begin() const { return cdata(); }
    T* data() { return ownData(); }
    const T* data() const { return cdata(); }
    T* getDataPtr() { return ownData(); }
    const T* getDataPtr() const { return cdata(); }
    T* end()
    {
        T* p = ownData();
        return p ? p + size() : p;
    }
    const T* end() const
    {
        const T* p = cdata();
        return p ? p + size() : p;
    }

    // A shared buffer is not copied first: the zeros go into a new one.
    void zeroed()
    {
        if (_pAllocator->_nCount != 1 && _pAllocator->getDataPtr() != nullptr)
            replaceStorage(nullptr, size());
        T* p = rawData();
        if (p) Allocator::zeroed(p, _pAllocator->getSize());
    }
    // Releases the buffer: no elements, null data.
    void clear()
    {
        if (_pAllocator->_nCount != 1) {
            Allocator* empty = new Allocator();
            _pAllocator->decrement();
            _pAllocator = empty;
            return;
        }
        _pAllocator->deallocate();
    }
    // Private value copy of v, reusing the own buffer when the count matches.
    void init(const TVector& v);
    // Resize to n elements and fill from p; with p null the values are kept
    // when n is the current count, else left unset.
    void init(const T* p, unsigned int n);
    void init(const T* p, int n)
    {
        if (n < 0) tvector_detail::throwBadSize();
        init(p, static_cast<unsigned int>(n));
    }

protected:
    // Makes the storage private to this holder.
    void unshare()
    {
        if (_pAllocator->_nCount != 1) _pAllocator = _pAllocator->getOwnCopy();
    }
    T* ownData()
    {
        unshare();
        return reinterpret_cast<T*>(_pAllocator->getDataPtr());
    }
    const T* cdata() const { return reinterpret_cast<const T*>(_pAllocator->getDataPtr()); }
    // The buffer of a storage already private to this holder.
    T* rawData() { return reinterpret_cast<T*>(_pAllocator->getDataPtr()); }
    // Drops the own share and holds a new buffer of n elements copied from p.
    void replaceStorage(const T* p, unsigned int n)
    {
        Allocator* fresh = new Allocator(n * static_cast<unsigned int>(sizeof(T)), p);
        _pAllocator->decrement();
        _pAllocator = fresh;
    }

    Allocator* _pAllocator;
};

template <class T>
void TVector<T>::init(const TVector& v)
{
    if (this == &v) return;
    const unsigned int n = v.size();
    // A shared or differently sized buffer is replaced by a copy of v at once
    // (no copy of values about to be overwritten).
    if (_pAllocator->_nCount != 1 || _pAllocator->getDataPtr() == nullptr || n != size()) {
        replaceStorage(v.cdata(), n);
        return;
    }
    _pAllocator->copy(v.cdata(), n * static_cast<unsigned int>(sizeof(T)));
}

template <class T>
void TVector<T>::init(const T* p, unsigned int n)
{
    tvector_detail::byteSize(n, sizeof(T));
    const bool sameCount = _pAllocator->getDataPtr() != nullptr && n == size();
    if (sameCount) {
        if (p == nullptr) {
            unshare();  // values kept, storage private
            return;
        }
        if (_pAllocator->_nCount == 1) {
            _pAllocator->copy(p, n * static_cast<unsigned int>(sizeof(T)));
            return;
        }
    }
    replaceStorage(p, n);
}

// Row-major rows x cols array: element (i, j) is element i * cols + j.
template <class T>
class TArray : public TVector<T> {
public:
    TArray() : TVector<T>(), _nRow(0), _nCol(0) {}
    TArray(int rows, int cols) : TArray(nullptr, rows, cols) {}
    TArray(unsigned int rows, unsigned int cols) : TArray(nullptr, rows, cols) {}
    // rows * cols elements copied from p in row order (unset when p is null).
    TArray(const T* p, int rows, int cols)
        : TVector<T>(p, count(rows, cols)), _nRow(rows), _nCol(cols)
    {
    }
    TArray(const T* p, unsigned int rows, unsigned int cols)
        : TVector<T>(p, count(rows, cols)),
          _nRow(static_cast<int>(rows)),
          _nCol(static_cast<int>(cols))
    {
    }
    TArray(const TArray& a) : TVector<T>(a), _nRow(a._nRow), _nCol(a._nCol) {}
    TArray& operator=(const TArray& a)
    {
        if (this != &a) {
            TVector<T>::operator=(a);
            _nRow = a._nRow;
            _nCol = a._nCol;
        }
        return *this;
    }
    ~TArray() override = default;

    int getRow() const { return _nRow; }
    unsigned int getNbRow() const { return static_cast<unsigned int>(_nRow); }
    int getCol() const { return _nCol; }
    unsigned int getNbCol() const { return static_cast<unsigned int>(_nCol); }
    int getLength() const { return _nRow * _nCol; }
    unsigned int size() const { return static_cast<unsigned int>(_nRow * _nCol); }

    // Unchecked: pointer to the first element of row i.
    T* operator[](int i) { return this->ownData() + static_cast<long>(i) * _nCol; }
    T* operator[](unsigned int i) { return this->ownData() + static_cast<long>(i) * _nCol; }
    const T* operator[](int i) const { return this->cdata() + static_cast<long>(i) * _nCol; }
    const T* operator[](unsigned int i) const
    {
        return this->cdata() + static_cast<long>(i) * _nCol;
    }

    // Checked access; raises "Invalid index value".
    T& at(int i, int j)
    {
        check(i, j);
        return this->ownData()[i * _nCol + j];
    }
    const T& at(int i, int j) const
    {
        check(i, j);
        return this->cdata()[i * _nCol + j];
    }
    T& at(unsigned int i, unsigned int j)
    {
        check(i, j);
        return this->ownData()[i * getNbCol() + j];
    }
    const T& at(unsigned int i, unsigned int j) const
    {
        check(i, j);
        return this->cdata()[i * getNbCol() + j];
    }

    T* end()
    {
        T* p = this->ownData();
        return p ? p + size() : p;
    }
    const T* end() const
    {
        const T* p = this->cdata();
        return p ? p + size() : p;
    }
    operator T*() { return this->ownData(); }
    operator const T*() const { return this->cdata(); }

    void clear()
    {
        TVector<T>::clear();
        _nRow = 0;
        _nCol = 0;
    }
    void init(const TArray& a)
    {
        if (this == &a) return;
        TVector<T>::init(a);
        _nRow = a._nRow;
        _nCol = a._nCol;
    }
    void init(const T* p, int rows, int cols)
    {
        TVector<T>::init(p, count(rows, cols));
        _nRow = rows;
        _nCol = cols;
    }
    void init(const T* p, unsigned int rows, unsigned int cols)
    {
        TVector<T>::init(p, count(rows, cols));
        _nRow = static_cast<int>(rows);
        _nCol = static_cast<int>(cols);
    }

protected:
    // rows * cols, raising on a negative dimension or an oversized product.
    static unsigned int count(long long rows, long long cols)
    {
        if (rows < 0 || cols < 0 || rows > std::numeric_limits<int>::max() ||
            cols > std::numeric_limits<int>::max())
            tvector_detail::throwBadSize();
        const long long n = rows * cols;
        if (n > std::numeric_limits<int>::max()) tvector_detail::throwBadSize();
        return tvector_detail::byteSize(n, sizeof(T)) / sizeof(T);
    }

    void check(int i, int j) const
    {
        if (i < 0 || i >= _nRow || j < 0 || j >= _nCol) MATH_THROW("Invalid index value");
    }
    void check(unsigned int i, unsigned int j) const
    {
        if (i >= getNbRow() || j >= getNbCol()) MATH_THROW("Invalid index value");
    }

    int _nRow;
    int _nCol;
};

extern template class TVector<double>;
extern template class TVector<int>;
extern template class TArray<double>;

// Text form: "Row(n)" and a line end, then every element followed by two
// spaces, in fixed notation at the stream's precision.
std::ostream& operator<<(std::ostream& os, const TVector<double>& v);
// "Row(r) x Col(c)", then per row a line end and its elements, each followed
// by two spaces.
std::ostream& operator<<(std::ostream& os, const TArray<double>& a);
