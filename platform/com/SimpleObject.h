#pragma once

#include <atomic>

#include "platform/com/Unknwn.h"

namespace com {

// A heap object that implements one interface `I` (whose id is given),
// counted with interlocked operations and deleted on its last Release.
template <class I>
class SimpleObject : public I {
public:
    explicit SimpleObject(const IID& iid) : _iid(iid) {}
    virtual ~SimpleObject() = default;

    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != _iid) return E_NOINTERFACE;
        *ppv = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++_refs; }
    ULONG Release() override
    {
        const ULONG n = --_refs;
        if (n == 0) delete this;
        return n;
    }

private:
    std::atomic<ULONG> _refs{0};
    IID _iid;
};

}  // namespace com
