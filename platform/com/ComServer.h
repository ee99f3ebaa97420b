#pragma once

#include <atomic>
#include <new>

#include "platform/com/ObjBase.h"
#include "platform/com/OleAuto.h"

// In-process servers: class objects, objects that may be aggregated, the
// module's lock count, and the creation of registered classes.

struct IClassFactory : IUnknown {
    // `outer` (may be null) aggregates the new object: then `riid` must be
    // IID_IUnknown, and the object's inner unknown comes back.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;  // 3
    virtual HRESULT LockServer(win::BOOL lock) = 0;                                      // 4

protected:
    ~IClassFactory() = default;
};

constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The class object of a registered class, from the library that
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names: loaded once and kept
// for the process, asked through its DllGetClassObject. REGDB_E_CLASSNOTREG
// for a class not registered (or without InprocServer32), CO_E_DLLNOTFOUND
// when the library cannot be loaded, CO_E_ERRORINDLL when it has no
// DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** ppv);

// The class id of a ProgID under HKEY_CLASSES_ROOT; a ProgID with CurVer
// stands for the one CurVer names. CO_E_CLASSSTRING for an unknown ProgID.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

namespace com {

// The lock count of one in-process server: its live objects and the
// LockServer calls of its class objects. It may unload at 0.
class Module {
public:
    void lock() { ++_count; }
    void unlock() { --_count; }
    long lockCount() const { return _count; }

private:
    std::atomic<long> _count{0};
};

// The base of an object that may be aggregated. Its interfaces' IUnknown
// members forward to the controlling unknown (the outer object when
// aggregated, else the object's own); its inner unknown counts the
// references and answers the interfaces that `findInterface` gives. The
// count is not interlocked: the object lives in one apartment. The object
// holds a lock on its module while it lives.
class ObjectRoot {
public:
    ObjectRoot(Module& module, IUnknown* outer);
    virtual ~ObjectRoot();
    ObjectRoot(const ObjectRoot&) = delete;
    ObjectRoot& operator=(const ObjectRoot&) = delete;

    // The inner (non-delegating) unknown.
    IUnknown* innerUnknown() { return &_inner; }
    bool aggregated() const { return _controlling != &_inner; }

protected:
    // What the interfaces answer through the controlling unknown.
    HRESULT outerQueryInterface(REFIID riid, void** ppv) { return _controlling->QueryInterface(riid, ppv); }
    ULONG outerAddRef() { return _controlling->AddRef(); }
    ULONG outerRelease() { return _controlling->Release(); }
    // The interface `riid` of the object, without a reference; null when it
    // has none. IID_IUnknown is asked for when the object is not aggregated:
    // the answer is the object's identity.
    virtual void* findInterface(REFIID riid) = 0;

private:
    struct Inner final : IUnknown {
        explicit Inner(ObjectRoot& self) : self(self) {}
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        ULONG AddRef() override { return ++self._refs; }
        ULONG Release() override;
        ObjectRoot& self;
    };

    Module& _module;
    Inner _inner{*this};
    IUnknown* _controlling;
    ULONG _refs = 0;
};

// The usual forwarding of a class's IUnknown members to ObjectRoot.
#define COM_FORWARD_UNKNOWN()                                                           \
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return outerQueryInterface(riid, ppv); } \
    ULONG AddRef() override { return outerAddRef(); }                                   \
    ULONG Release() override { return outerRelease(); }

// The class object of `T`, built as T(module, outer). One static object for
// the library's life: its own references do not count.
template <class T>
class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(Module& module) : _module(module) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
        T* object = new (std::nothrow) T(_module, outer);
        if (!object) return E_OUTOFMEMORY;
        IUnknown* inner = object->innerUnknown();
        inner->AddRef();
        const HRESULT hr = outer ? S_OK : inner->QueryInterface(riid, ppv);
        if (outer) *ppv = inner;  // the reference taken above goes to the outer object
        else inner->Release();
        return hr;
    }
    HRESULT LockServer(win::BOOL lock) override
    {
        if (lock) _module.lock();
        else _module.unlock();
        return S_OK;
    }

private:
    Module& _module;
};

// A library's classes, for its DllGetClassObject.
struct ClassEntry {
    CLSID clsid;
    IClassFactory* factory;
};

// DllGetClassObject over a table: E_POINTER for a null `ppv`,
// CLASS_E_CLASSNOTAVAILABLE for a class not in it.
HRESULT getClassObject(const ClassEntry* classes, int count, REFCLSID clsid, REFIID riid, void** ppv);

}  // namespace com
