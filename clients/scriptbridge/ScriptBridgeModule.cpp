/*
 * Holds the library's COM server side: which classes can be created, what is written to the
 * registry for them, and whether the library may be unloaded. The exported entry points arrive
 * here and mostly pass on to the server table, whose entries tie a class id to its registry script
 * and creator function. Registration writes the class entries first and the type library second.
 * The single module object is created on first use and must be ended explicitly, after which it
 * cannot be had again.
 */
#include "clients/scriptbridge/ScriptBridgeModule.h"

#include <dlfcn.h>

#include <filesystem>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "clients/scriptbridge/CMMProtocolScript.h"
#include "clients/scriptbridge/ScriptBridgeApp.h"
#include "clients/scriptbridge/ScriptBridgeLogger.h"
#include "clients/scriptbridge/SynchronousCNCCall.h"
#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/win/Module.h"

namespace scriptbridge {

namespace {

// Builds the entries of one class: the versioned name, the plain name pointing to it, then the
// class id with its details. "ScriptBridge.SynchronousCNCCall" gives the versioned name
// "ScriptBridge.SynchronousCNCCall.1", which CurVer refers to.
com::RegistryScript classScript(const std::string& progId, const std::string& progDescription,
                                const GUID& clsid, const std::string& clsidDescription)
{
    const std::string id = com::guidText(clsid);
    const std::string versioned = progId + ".1";
    const std::string key = "CLSID\\" + id;
    com::RegistryScript s;
    s.push_back({versioned, true, progDescription, {}, false, false});
    s.push_back({versioned + "\\CLSID", true, id, {}, false, false});
    s.push_back({progId, true, progDescription, {}, false, false});
    s.push_back({progId + "\\CLSID", true, id, {}, false, false});
    s.push_back({progId + "\\CurVer", true, versioned, {}, false, false});
    // CLSID is the parent key shared by all COM classes, so it is listed without a value of its
    // own.
    s.push_back({"CLSID", false, "", {}, true, false});
    s.push_back({key, true, clsidDescription, {}, false, false});
    s.push_back({key + "\\ProgID", true, versioned, {}, false, false});
    s.push_back({key + "\\VersionIndependentProgID", true, progId, {}, false, false});
    s.push_back({key + "\\Programmable", false, "", {}, false, false});
    // The placeholder stands for the library's path, supplied under the name MODULE when the
    // script is run.
    s.push_back({key + "\\InprocServer32", true, "%MODULE%", {{"ThreadingModel", "Apartment"}}, false, false});
    s.push_back({key + "\\TypeLib", true, com::guidText(LIBID_ScriptBridgeLib), {}, false, false});
    return s;
}

// Creators get the module's lock count, the one DllCanUnloadNow consults.
HRESULT createProtocol(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<CMMProtocolScript>(module().lockCount(), outer, riid, ppv);
}

HRESULT createSynchronousCall(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<SynchronousCNCCall>(module().lockCount(), outer, riid, ppv);
}

HRESULT registerTypeLib(const std::string& path)
{
    const std::filesystem::path file(path);
    std::string loadedFrom = path;
    BSTR p = com::toBstr(path);
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadTypeLib(p, &lib);
    SysFreeString(p);
    if (FAILED(hr)) {
        // The library file may carry no type library itself; /opt/a/driver.so then leads to
        // /opt/a/driver.tlb.
        loadedFrom = std::filesystem::path(file).replace_extension(".tlb").string();
        p = com::toBstr(loadedFrom);
        hr = LoadTypeLib(p, &lib);
        SysFreeString(p);
    }
    if (FAILED(hr)) {
        LOG4CPLUS_ERROR(logger(), "the type library of " << path << " does not load");
        return hr;
    }
    // Registers the file that really loaded, which may be the .tlb. The folder is the same in both
    // cases.
    p = com::toBstr(loadedFrom);
    BSTR dir = com::toBstr(file.parent_path().string());
    hr = RegisterTypeLib(lib, p, dir);
    SysFreeString(p);
    SysFreeString(dir);
    lib->Release();
    return hr;
}

}  // namespace

// The scripts are static, so the returned references stay valid and the class table can keep
// pointers to them. An unknown number gives an empty script.
const com::RegistryScript& registryScript(int resource)
{
    static const com::RegistryScript s201 = classScript(
        "ScriptBridge.CMMProtocolScript", "CMMProtocolScript Class", CLSID_CMMProtocolScript, "CMMDriverScript3 Class");
    static const com::RegistryScript s205 = classScript(
        "ScriptBridge.SynchronousCNCCall", "SynchronousCNCCall Class", CLSID_SynchronousCNCCall, "CMMDriverScript3 Class");
    static const com::RegistryScript s207 = classScript(
        "ScriptBridge.ProbeHeadForScript", "ProbeHeadForScript Class", CLSID_ProbeHeadForScript, "ProbeHeadForScript Class");
    static const com::RegistryScript none;
    switch (resource) {
    case 201: return s201;
    case 205: return s205;
    case 207: return s207;
    default: return none;
    }
}

// The third entry has no creator and a null class id: it takes part in registration, but no object
// can be made through it.
ScriptBridgeModule::ScriptBridgeModule()
    : _server({{CLSID_CMMProtocolScript, &registryScript(201), &createProtocol},
               {CLSID_SynchronousCNCCall, &registryScript(205), &createSynchronousCall},
               {GUID_NULL, &registryScript(207), nullptr}})
{
}

void ScriptBridgeModule::Init() {}

void ScriptBridgeModule::Term() { _server.term(); }

const GUID& ScriptBridgeModule::libid() const { return LIBID_ScriptBridgeLib; }

std::string ScriptBridgeModule::modulePath() const
{
    Dl_info info{};
    // Asks the loader which file contains this function, which finds the library itself and not
    // the host program. An empty path means the loader could not tell.
    if (!dladdr(reinterpret_cast<const void*>(&module), &info) || !info.dli_fname) return {};
    std::error_code ec;
    const auto path = std::filesystem::canonical(info.dli_fname, ec);
    // If the path cannot be resolved, the name the loader gave is used, which may be relative.
    return ec ? std::string(info.dli_fname) : path.string();
}

HRESULT ScriptBridgeModule::DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return _server.getClassObject(clsid, riid, ppv);
}

HRESULT ScriptBridgeModule::DllCanUnloadNow()
{
    ManageModuleState state;
    const bool mfcCanUnload = true;  // no MFC object outlives the driver's own objects
    if (!mfcCanUnload) return S_FALSE;
    // The driver library can refuse the unload even when no lock is held here.
    if (CMMDriverLib::CMMDriverLibCanUnloadNow() != S_OK) return S_FALSE;
    return lockCount().count() == 0 ? S_OK : S_FALSE;
}

HRESULT ScriptBridgeModule::DllRegisterServer()
{
    const std::string path = modulePath();
    // A failure here ends the registration, so the type library is not touched.
    const HRESULT hr = _server.registerClasses({{"MODULE", path}});
    if (FAILED(hr)) {
        LOG4CPLUS_ERROR(logger(), "DllRegisterServer: a registry script failed");
        return hr;
    }
    return registerTypeLib(path);
}

HRESULT ScriptBridgeModule::DllUnregisterServer()
{
    // The outcome is not passed on: the type library step follows in any case and the answer is
    // S_OK.
    _server.unregisterClasses({{"MODULE", modulePath()}});
    // Looked up at run time: systems without it skip the type library.
    using UnRegisterTypeLibFn = HRESULT (*)(REFGUID, WORD, WORD, LCID, SYSKIND);
    if (win::HMODULE oleaut = win::LoadLibrary("oleaut32.dll")) {
        if (auto unregister = reinterpret_cast<UnRegisterTypeLibFn>(win::GetProcAddress(oleaut, "UnRegisterTypeLib")))
            unregister(LIBID_ScriptBridgeLib, 1, 0, 1033, SYS_WIN32);
        // Freed only after the call, since the function's code lives in that library.
        win::FreeLibrary(oleaut);
    }
    return S_OK;
}

namespace {

// Made at the first use, ended by the library's unload destructor after
// ExitInstance: a static object would be gone before it at process exit,
// and one never destroyed would be lost at dlclose.
ScriptBridgeModule*& instance()
{
    // The function returns a reference to this pointer, so endModule can clear it as well as
    // delete through it.
    static ScriptBridgeModule* m = new ScriptBridgeModule;
    return m;
}

}  // namespace

ScriptBridgeModule& module() { return *instance(); }

// Must come last: the static pointer is initialised only once, so afterwards it stays null and
// module() has no object to return.
void endModule()
{
    delete instance();
    instance() = nullptr;
}

}  // namespace scriptbridge
