#include "platform/com/ComServer.h"

#include <dlfcn.h>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/com/Apartment.h"
#include "platform/com/ComLogger.h"
#include "platform/com/Registrar.h"

namespace com {

ObjectRoot::ObjectRoot(Module& module, IUnknown* outer)
    : _module(module), _controlling(outer ? outer : &_inner)
{
    _module.lock();
}

ObjectRoot::~ObjectRoot() { _module.unlock(); }

HRESULT ObjectRoot::Inner::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    void* found = nullptr;
    if (riid == IID_IUnknown && self.aggregated()) found = static_cast<IUnknown*>(this);
    else found = self.findInterface(riid);
    if (!found) return E_NOINTERFACE;
    static_cast<IUnknown*>(found)->AddRef();
    *ppv = found;
    return S_OK;
}

ULONG ObjectRoot::Inner::Release()
{
    const ULONG left = --self._refs;
    if (left == 0) delete &self;
    return left;
}

HRESULT getClassObject(const ClassEntry* classes, int count, REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (int i = 0; i < count; ++i)
        if (classes[i].clsid == clsid) return classes[i].factory->QueryInterface(riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

// Libraries loaded for their classes, by path: kept for the process.
GetClassObjectFn entryOf(const std::string& path, HRESULT& failure)
{
    static std::mutex lock;
    static std::map<std::string, GetClassObjectFn> loaded;
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = loaded.find(path); it != loaded.end()) return it->second;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW);
    if (!handle) {
        LOG4CPLUS_ERROR(logger(), "cannot load " << path << ": " << ::dlerror());
        failure = CO_E_DLLNOTFOUND;
        return nullptr;
    }
    auto entry = reinterpret_cast<GetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    if (!entry) {
        failure = CO_E_ERRORINDLL;
        return nullptr;
    }
    loaded.emplace(path, entry);
    return entry;
}

}  // namespace

}  // namespace com

HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    std::string path;
    if (!com::readClassesRootString("CLSID\\" + com::guidText(clsid) + "\\InprocServer32", "", path) ||
        path.empty())
        return REGDB_E_CLASSNOTREG;
    HRESULT failure = S_OK;
    const com::GetClassObjectFn entry = com::entryOf(path, failure);
    if (!entry) return failure;
    return entry(clsid, riid, ppv);
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid) return E_INVALIDARG;
    std::string name = com::fromBstr(progId);
    // A version-independent ProgID names its current version.
    for (int depth = 0; depth < 8; ++depth) {
        std::string current;
        if (!com::readClassesRootString(name + "\\CurVer", "", current) || current.empty() ||
            com::openClassesRootPath(current).isNull())
            break;
        name = current;
    }
    std::string text;
    CLSID id;
    if (name.empty() || !com::readClassesRootString(name + "\\CLSID", "", text) ||
        !com::parseGuid(text, id))
        return CO_E_CLASSSTRING;
    *clsid = id;
    return S_OK;
}

namespace com::detail {

HRESULT createRegistered(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv)
{
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    factory->Release();
    return hr;
}

}  // namespace com::detail
