#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "platform/com/Apartment.h"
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

struct ProcessClass {
    CLSID clsid;
    IUnknown* object;
};

struct ProcessClasses {
    std::mutex m;
    DWORD next = 1;
    std::map<DWORD, ProcessClass> byCookie;
};

// A class object still registered at exit stays so to the very end (never
// destroyed, like the libraries its factory may live in).
ProcessClasses& processClasses()
{
    static auto* t = new ProcessClasses;
    return *t;
}

// The latest registered class object of `clsid`, with a reference; null
// when there is none.
IUnknown* processClassObject(REFCLSID clsid)
{
    ProcessClasses& t = processClasses();
    std::lock_guard<std::mutex> lock(t.m);
    for (auto it = t.byCookie.rbegin(); it != t.byCookie.rend(); ++it)
        if (it->second.clsid == clsid) {
            it->second.object->AddRef();
            return it->second.object;
        }
    return nullptr;
}

}  // namespace

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD, DWORD, DWORD* lpdwRegister)
{
    if (!pUnk || !lpdwRegister) return E_INVALIDARG;
    ProcessClasses& t = processClasses();
    std::lock_guard<std::mutex> lock(t.m);
    pUnk->AddRef();
    *lpdwRegister = t.next++;
    t.byCookie[*lpdwRegister] = ProcessClass{rclsid, pUnk};
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister)
{
    IUnknown* object = nullptr;
    {
        ProcessClasses& t = processClasses();
        std::lock_guard<std::mutex> lock(t.m);
        auto it = t.byCookie.find(dwRegister);
        if (it == t.byCookie.end()) return CO_E_OBJNOTREG;
        object = it->second.object;
        t.byCookie.erase(it);
    }
    object->Release();
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD, void*, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IUnknown* own = processClassObject(rclsid)) {
        const HRESULT hr = own->QueryInterface(riid, ppv);
        own->Release();
        return hr;
    }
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

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID)
{
    if (!lplpszProgID) return E_INVALIDARG;
    *lplpszProgID = nullptr;
    std::string progId;
    if (!com::detail::readClassValue("CLSID\\" + com::guidText(clsid) + "\\ProgID", "", progId) || progId.empty())
        return REGDB_E_CLASSNOTREG;
    const std::u16string wide = com::toUtf16(progId);
    auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::copy(wide.begin(), wide.end(), out);
    out[wide.size()] = 0;
    *lplpszProgID = out;
    return S_OK;
}

void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(void* p) { std::free(p); }

namespace com::detail {

namespace {

HRESULT createHere(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv)
{
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    factory->Release();
    return hr;
}

// A registered in-process class that lives only in single-threaded
// apartments ("Apartment" or no threading model).
bool apartmentOnly(REFCLSID clsid)
{
    const std::string key = "CLSID\\" + com::guidText(clsid) + "\\InprocServer32";
    std::string path, model;
    if (IUnknown* own = processClassObject(clsid)) {
        own->Release();  // asked only whether there is one
        return false;
    }
    if (!readClassValue(key, "", path)) return false;
    readClassValue(key, "ThreadingModel", model);
    for (char& c : model) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return model != "both" && model != "free" && model != "neutral";
}

}  // namespace

HRESULT createRegistered(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv)
{
    const ApartmentRef mine = currentApartment();
    if (!mine || !isMultiThreaded(*mine) || !apartmentOnly(clsid))
        return createHere(clsid, outer, context, riid, ppv);
    // A multithreaded caller of an apartment class: the object is made in
    // the main apartment and the caller gets a proxy.
    const ApartmentRef main = mainApartment();
    if (!main) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* object = nullptr;
    INTERFACEINFO info;
    info.pUnk = nullptr;
    info.iid = IID_IClassFactory;
    info.wMethod = 3;
    HRESULT hr = callIn(main, info, [&] {
        return createHere(clsid, nullptr, context, IID_IUnknown, reinterpret_cast<void**>(&object));
    });
    if (FAILED(hr)) return hr;
    if (!object) return E_NOINTERFACE;
    hr = interfaceFor(object, main, riid, ppv);
    releaseIn(main, object);
    return hr;
}

}  // namespace com::detail
