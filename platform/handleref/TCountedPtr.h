#pragma once

#include <atomic>

// The count block of a counted pointer: one per shared object, holding the
// number of TCountedPtr that refer to it. The last removeReference deletes the
// object (through the derived block, as an object of its held type) and then
// the block. The count is atomic; the object itself belongs to its holders.
class CountedPtrImpl {
public:
    CountedPtrImpl(const CountedPtrImpl&) = delete;
    CountedPtrImpl& operator=(const CountedPtrImpl&) = delete;

    void addReference() { ++_nCount; }
    void removeReference();
    long getCount() const { return _nCount; }

protected:
    CountedPtrImpl() = default;
    virtual ~CountedPtrImpl();

private:
    virtual void destroyObject() = 0;

    std::atomic<long> _nCount{1};
};

namespace handleref_detail {

template <class T>
class CountedObject : public CountedPtrImpl {
public:
    explicit CountedObject(T* object) : _pObject(object) {}

private:
    void destroyObject() override { delete _pObject; }
    T* _pObject;
};

}  // namespace handleref_detail

// A shared reference to one object made with new: copies share the object and
// its count, and the last one to go deletes it. Empty when built without an
// object (or from null).
template <class T>
class TCountedPtr {
public:
    TCountedPtr() = default;
    explicit TCountedPtr(T* object)
        : _pObject(object),
          _pImpl(object ? new handleref_detail::CountedObject<T>(object) : nullptr)
    {
    }
    TCountedPtr(const TCountedPtr& other) : _pObject(other._pObject), _pImpl(other._pImpl)
    {
        if (_pImpl) _pImpl->addReference();
    }
    TCountedPtr& operator=(const TCountedPtr& other)
    {
        T* const object = other._pObject;
        CountedPtrImpl* const impl = other._pImpl;
        if (impl) impl->addReference();
        release();
        _pObject = object;
        _pImpl = impl;
        return *this;
    }
    ~TCountedPtr() { release(); }

    T* getPointer() const { return _pObject; }
    T* operator->() const { return _pObject; }
    T& operator*() const { return *_pObject; }
    bool isNull() const { return _pObject == nullptr; }
    // The number of references to the object; 0 when empty.
    long getCount() const { return _pImpl ? _pImpl->getCount() : 0; }

private:
    void release()
    {
        CountedPtrImpl* impl = _pImpl;
        _pObject = nullptr;
        _pImpl = nullptr;
        if (impl) impl->removeReference();
    }

    T* _pObject = nullptr;
    CountedPtrImpl* _pImpl = nullptr;
};
