#pragma once

#include <atomic>
#include <map>
#include <string>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/com/OcIdl.h"
#include "platform/com/Registrar.h"

// The plumbing of in-process servers: the module lock count, objects in a
// plain and an aggregatable form over a class of the server, the standard
// class factory and the module's class table.
namespace com {

// Every live object of a server and every outstanding lock holds one.
class ModuleLock {
public:
    LONG lock() { return ++_count; }
    LONG unlock() { return --_count; }
    LONG count() const { return _count.load(); }

private:
    std::atomic<LONG> _count{0};
};

// How an object's reference count is kept: plain for an object that only
// its apartment's thread counts, interlocked for one whose references other
// threads take and drop too.
struct SingleThreadModel {
    using Count = ULONG;
};
struct MultiThreadModel {
    using Count = std::atomic<ULONG>;
};

// The base of a server's classes. A class `T` derives from it and from its
// interfaces (whose IUnknown members stay pure: Object<T> and
// ContainedObject<T> give them) and provides
//   HRESULT internalQueryInterface(REFIID, void**)  (with IID_IUnknown)
// and, when it needs them, FinalConstruct and FinalRelease. ObjectRoot
// counts plainly (apartment model); ObjectRootEx<MultiThreadModel> counts
// with interlocked operations.
template <class Model>
class ObjectRootEx {
public:
    using ThreadModel = Model;

    virtual ~ObjectRootEx() = default;

    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

    // The object's identity: its own unknown, or the outer object's when it
    // is aggregated (no reference added).
    virtual IUnknown* controllingUnknown() = 0;

protected:
    // Answers `p` with a reference (taken through the controlling unknown
    // when aggregated, since `p` delegates to it).
    template <class I>
    static HRESULT answer(I* p, void** ppv)
    {
        *ppv = p;
        p->AddRef();
        return S_OK;
    }

    typename Model::Count _refs{0};
    ModuleLock* _module = nullptr;

    template <class T>
    friend class Object;
    template <class T>
    friend class AggregateObject;
    template <class T>
    friend HRESULT createInstance(ModuleLock&, IUnknown*, REFIID, void**);
};

using ObjectRoot = ObjectRootEx<SingleThreadModel>;

// The plain form: the object is its own identity.
template <class T>
class Object final : public T {
public:
    using T::T;

    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        return this->internalQueryInterface(iid, ppv);
    }
    ULONG AddRef() override { return ++this->_refs; }
    ULONG Release() override
    {
        const ULONG n = --this->_refs;
        if (n == 0) destroy();
        return n;
    }
    IUnknown* controllingUnknown() override
    {
        void* p = nullptr;
        this->internalQueryInterface(IID_IUnknown, &p);
        --this->_refs;  // no reference for the caller
        return static_cast<IUnknown*>(p);
    }

    // Reference count 1 for the duration, FinalRelease, module unlock,
    // destruction.
    void destroy()
    {
        this->_refs = 1;
        this->FinalRelease();
        if (this->_module) this->_module->unlock();
        delete this;
    }
};

// The aggregated form: the inner unknown (this object) owns the class, whose
// own IUnknown members delegate to the outer object.
template <class T>
class AggregateObject final : public IUnknown {
public:
    explicit AggregateObject(IUnknown* outer) : _contained(outer) {}

    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (iid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return _contained.internalQueryInterface(iid, ppv);
    }
    ULONG AddRef() override { return ++_refs; }
    ULONG Release() override
    {
        const ULONG n = --_refs;
        if (n == 0) destroy();
        return n;
    }

    T& object() { return _contained; }

    void destroy()
    {
        _refs = 1;
        _contained.FinalRelease();
        if (_contained._module) _contained._module->unlock();
        delete this;
    }

private:
    class Contained final : public T {
    public:
        explicit Contained(IUnknown* outer) : _outer(outer) {}
        HRESULT QueryInterface(REFIID iid, void** ppv) override { return _outer->QueryInterface(iid, ppv); }
        ULONG AddRef() override { return _outer->AddRef(); }
        ULONG Release() override { return _outer->Release(); }
        IUnknown* controllingUnknown() override { return _outer; }

    private:
        IUnknown* _outer;
    };

    typename T::ThreadModel::Count _refs{0};
    Contained _contained;
};

// Makes an object of class `T` and asks it for `riid`: the plain form
// without an outer object, the aggregated one with one (which must ask for
// IID_IUnknown). The module is locked from construction to destruction;
// FinalConstruct runs with the count raised by one, and only its S_OK lets
// the creation go on: any other answer (S_FALSE included) destroys the
// object and is returned.
template <class T>
HRESULT createInstance(ModuleLock& module, IUnknown* outer, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    if (!outer) {
        auto* o = new (std::nothrow) Object<T>();
        if (!o) return E_OUTOFMEMORY;
        o->_module = &module;
        module.lock();
        ++o->_refs;
        HRESULT hr = o->FinalConstruct();
        --o->_refs;
        if (hr == S_OK) hr = o->QueryInterface(riid, ppv);
        if (hr != S_OK) {
            o->destroy();
            return hr;
        }
        return S_OK;
    }
    auto* a = new (std::nothrow) AggregateObject<T>(outer);
    if (!a) return E_OUTOFMEMORY;
    a->object()._module = &module;
    module.lock();
    a->AddRef();
    HRESULT hr = a->object().FinalConstruct();
    if (hr == S_OK) hr = a->QueryInterface(riid, ppv);
    if (hr != S_OK) {
        a->destroy();
        return hr;
    }
    a->Release();  // the caller's reference stays
    return S_OK;
}

using Creator = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

// The standard class factory: interlocked counts; LockServer locks the
// module.
class ClassFactory final : public IClassFactory {
public:
    ClassFactory(ModuleLock& module, Creator creator) : _module(module), _creator(creator) {}

    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override { return ++_refs; }
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL lock) override;

private:
    std::atomic<ULONG> _refs{0};
    ModuleLock& _module;
    Creator _creator;
};

// One entry of a server's class table.
struct ClassEntry {
    CLSID clsid;                                // GUID_NULL: none
    const RegistryScript* script = nullptr;     // run by registration
    Creator creator = nullptr;                  // null: not creatable (registered only)
};

// The module object of an in-process server: the lock count and the class
// table with one cached factory per creatable entry.
class ServerModule {
public:
    ServerModule(std::vector<ClassEntry> classes);
    ~ServerModule();

    ModuleLock& lockCount() { return _lock; }
    const std::vector<ClassEntry>& classes() const { return _classes; }

    // E_POINTER without `ppv`; CLASS_E_CLASSNOTAVAILABLE for a class the
    // table does not create; otherwise the cached factory's answer for
    // `riid` (the factory made on first use, under the class-table lock).
    HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv);
    // Runs every entry's script in order (stopping at the first failure)
    // or in removal (every entry, failures ignored).
    HRESULT registerClasses(const std::map<std::string, std::string>& replacements);
    void unregisterClasses(const std::map<std::string, std::string>& replacements);
    // Releases the cached factories.
    void term();

    // For tests: the next factory creation fails with E_OUTOFMEMORY.
    void failNextFactoryForTesting() { _failNextFactory = true; }

private:
    ModuleLock _lock;
    std::vector<ClassEntry> _classes;
    std::vector<IClassFactory*> _factories;
    std::mutex _tableLock;
    bool _failNextFactory = false;
};

}  // namespace com
