#include "clients/tolvanetrovix/TolvaneTrovixLib.h"

#include "clients/tolvanetrovix/HostInterfaces.h"

namespace tvp {

namespace {

const char* const kClassName = "TolvaneTrovixPlugin Class";

}  // namespace

com::Module& pluginModule()
{
    static com::Module module;
    return module;
}

const com::LibraryDescription& typeLibrary()
{
    static const com::LibraryDescription library = [] {
        com::LibraryDescription d;
        d.id = LIBID_TolvaneTrovixLib;
        d.major = 1;
        d.minor = 0;
        d.lcid = 0;
        d.name = "TolvaneTrovixLib";
        d.help = "TolvaneTrovix 1.0 Type Library";
        com::TypeDescription plugin;
        plugin.kind = TKIND_DISPATCH;
        plugin.name = "ITolvaneTrovixPlugin";
        plugin.id = IID_ITolvaneTrovixPlugin;
        plugin.help = "ITolvaneTrovixPlugin Interface";
        plugin.flags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION;
        plugin.base = IID_IDispatch;
        com::TypeDescription cls;
        cls.kind = TKIND_COCLASS;
        cls.name = "TolvaneTrovixPlugin";
        cls.id = CLSID_TolvaneTrovixPlugin;
        cls.help = kClassName;
        cls.flags = TYPEFLAG_FCANCREATE;
        cls.interfaces = {{IID_ITolvaneTrovixPlugin, IMPLTYPEFLAG_FDEFAULT},
                          {IID_IIMPlugin, 0},
                          {IID_IIMProbe4, 0},
                          {IID_IIMSettings, 0}};
        d.types = {plugin, cls};
        return d;
    }();
    return library;
}

const com::RegistryScript& registryScript()
{
    static const com::RegistryScript script = [] {
        const std::string clsid = com::guidText(CLSID_TolvaneTrovixPlugin);
        const std::string key = std::string("CLSID\\") + clsid;
        const std::string progId = kProgId;
        const std::string independent = kVersionIndependentProgId;
        return com::RegistryScript{
            {progId, true, kClassName, {}, false, false},
            {progId + "\\CLSID", true, clsid, {}, false, false},
            {independent, true, kClassName, {}, false, false},
            {independent + "\\CLSID", true, clsid, {}, false, false},
            {independent + "\\CurVer", true, progId, {}, false, false},
            {"CLSID", false, "", {}, true, false},
            {key, true, kClassName, {}, false, true},
            {key + "\\ProgID", true, progId, {}, false, false},
            {key + "\\VersionIndependentProgID", true, independent, {}, false, false},
            {key + "\\Programmable", false, "", {}, false, true},
            {key + "\\InprocServer32", true, "%MODULE%", {{"ThreadingModel", "Apartment"}}, false,
             false},
            {key + "\\TypeLib", true, com::guidText(LIBID_TolvaneTrovixLib), {}, false, false},
        };
    }();
    return script;
}

HRESULT registerServer(const std::string& modulePath)
{
    HRESULT hr = com::registerScript(registryScript(), {{"MODULE", modulePath}});
    if (FAILED(hr)) return hr;
    const std::u16string path = com::toUtf16(modulePath);
    ITypeLib* lib = nullptr;
    hr = LoadTypeLib(path.c_str(), &lib);
    if (FAILED(hr)) return hr;
    hr = RegisterTypeLib(lib, path.c_str(), nullptr);
    lib->Release();
    return hr;
}

HRESULT unregisterServer()
{
    const HRESULT hr = com::unregisterScript(registryScript());
    const com::LibraryDescription& d = typeLibrary();
    const HRESULT lib = UnRegisterTypeLib(d.id, d.major, d.minor, d.lcid, SYS_WIN64);
    if (FAILED(hr)) return hr;
    return lib == TYPE_E_LIBNOTREGISTERED ? S_OK : lib;
}

}  // namespace tvp
