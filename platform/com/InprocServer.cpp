#include <dlfcn.h>

#include <map>
#include <mutex>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "platform/com/ComLogger.h"
#include "platform/com/OcIdl.h"
#include "platform/com/Registrar.h"

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

// Libraries of registered classes, by path: loaded once and kept for the
// life of the process.
GetClassObjectFn entryOf(const std::string& path, bool& loadedOk)
{
    static std::mutex mutex;
    static std::map<std::string, GetClassObjectFn> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = loaded.find(path);
    loadedOk = true;
    if (found != loaded.end()) return found->second;
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (!handle) {
        loadedOk = false;
        LOG4CPLUS_WARN(com::logger(), "cannot load " << path << ": " << dlerror());
        return nullptr;
    }
    auto fn = reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    if (!fn) LOG4CPLUS_WARN(com::logger(), path << " has no DllGetClassObject");
    loaded[path] = fn;
    return fn;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD, void*, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    std::string path;
    if (!com::detail::readClassValue("CLSID\\" + com::guidText(rclsid) + "\\InprocServer32", "", path) ||
        path.empty())
        return REGDB_E_CLASSNOTREG;
    bool loaded = false;
    GetClassObjectFn fn = entryOf(path, loaded);
    if (!loaded) return CO_E_DLLNOTFOUND;
    if (!fn) return CO_E_ERRORINDLL;
    return fn(rclsid, riid, ppv);
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid)
{
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    std::string progId = com::fromBstr(lpszProgID);
    std::string current;
    if (com::detail::readClassValue(progId + "\\CurVer", "", current) && !current.empty()) progId = current;
    std::string text;
    if (!com::detail::readClassValue(progId + "\\CLSID", "", text) || !com::parseGuid(text, *lpclsid))
        return CO_E_CLASSSTRING;
    return S_OK;
}

namespace com::detail {

HRESULT createRegistered(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv)
{
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    factory->Release();
    return hr;
}

}  // namespace com::detail
