/*
 * Describes the plug-in's type library and registry keys in memory and registers or removes them.
 * typeLibrary and registryScript each build a static object on first use and hand out the same one
 * afterwards. registerServer writes the class keys, then loads the type library from the module
 * file and registers it; unregisterServer removes both again. The two descriptions are tied by the
 * library's id and its version 1.0, which have to stay equal in both.
 */
#include "clients/tolvanetrovix/TolvaneTrovixLib.h"

#include "clients/tolvanetrovix/HostInterfaces.h"
#include "platform/com/IdlLite.h"

namespace tvp {

namespace {

const char* const kClassName = "TolvaneTrovixPlugin Class";
// The automation marshaller's class, the proxy of the dual interface.
const char* const kAutomationProxy = "{00020424-0000-0000-C000-000000000046}";

// Gives name, id and base only, with no flags or help text, so unlike the plug-in's own interface
// these are not marked dual.
com::tlb::Interface hostInterface(const char* name, REFIID iid, const char* base)
{
    com::tlb::Interface i;
    i.name = name;
    i.iid = iid;
    i.base = base;
    return i;
}

// Accepts both separators: "/opt/x/a.so" gives "/opt/x". A bare file name gives an empty string,
// and so does a file directly under the root.
std::string folderOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

const com::tlb::Library& typeLibrary()
{
    static const com::tlb::Library library = [] {
        com::tlb::Library l;
        l.name = "TolvaneTrovixLib";
        l.libid = LIBID_TolvaneTrovixLib;
        // The version is repeated in the script's "Version" value, in pluginTypeInfo and in the
        // "\\1.0" key of unregisterServer; change them together.
        l.major = 1;
        l.minor = 0;
        l.lcid = 0;
        l.win64 = true;
        l.help = "TolvaneTrovix 1.0 Type Library";
        com::tlb::Interface plugin;
        plugin.name = "ITolvaneTrovixPlugin";
        plugin.iid = IID_ITolvaneTrovixPlugin;
        plugin.base = "IDispatch";
        plugin.flags = com::tlb::Dual | com::tlb::OleAutomation;
        plugin.help = "ITolvaneTrovixPlugin Interface";
        // Bases are given by name, and each base named here is itself in the list. Keep that when
        // adding an interface.
        l.interfaces = {plugin,
                        *com::idl::standardInterface("IUnknown"),
                        *com::idl::standardInterface("IDispatch"),
                        hostInterface("IIMPlugin", IID_IIMPlugin, "IUnknown"),
                        hostInterface("IIMProbe", IID_IIMProbe, "IUnknown"),
                        hostInterface("IIMProbe2", IID_IIMProbe2, "IIMProbe"),
                        hostInterface("IIMProbe3", IID_IIMProbe3, "IIMProbe2"),
                        hostInterface("IIMProbe4", IID_IIMProbe4, "IIMProbe3"),
                        hostInterface("IIMSettings", IID_IIMSettings, "IUnknown")};
        com::tlb::CoClass cls;
        cls.name = "TolvaneTrovixPlugin";
        cls.clsid = CLSID_TolvaneTrovixPlugin;
        cls.help = kClassName;
        // Only IIMProbe4 is listed for the probe, since it derives from IIMProbe3, IIMProbe2 and
        // IIMProbe in turn.
        cls.interfaces = {{"ITolvaneTrovixPlugin", true, false},
                          {"IIMPlugin", false, false},
                          {"IIMProbe4", false, false},
                          {"IIMSettings", false, false}};
        l.coclasses = {cls};
        return l;
    }();
    return library;
}

const com::RegistryScript& registryScript()
{
    static const com::RegistryScript script = [] {
        const std::string clsid = com::guidText(CLSID_TolvaneTrovixPlugin);
        const std::string libid = com::guidText(LIBID_TolvaneTrovixLib);
        const std::string key = std::string("CLSID\\") + clsid;
        const std::string itf = "Interface\\" + com::guidText(IID_ITolvaneTrovixPlugin);
        const std::string progId = kProgId;
        const std::string independent = kVersionIndependentProgId;
        // COM goes from a ProgID to the class id and from there to InprocServer32, whose %MODULE%
        // is filled in with the path passed by registerServer. The Apartment model has COM create
        // the object in a single-threaded apartment. The Interface keys lead the automation
        // marshaller to the type library by its id and version.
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
            {key + "\\TypeLib", true, libid, {}, false, false},
            {itf, true, "ITolvaneTrovixPlugin", {}, false, false},
            {itf + "\\ProxyStubClsid32", true, kAutomationProxy, {}, false, false},
            {itf + "\\TypeLib", true, libid, {{"Version", "1.0"}}, false, false},
        };
    }();
    return script;
}

com::TypeInfoHolder& pluginTypeInfo()
{
    // Names the library by id and version, which have to match those in typeLibrary.
    static com::TypeInfoHolder holder(LIBID_TolvaneTrovixLib, 1, 0, IID_ITolvaneTrovixPlugin);
    return holder;
}

HRESULT registerServer(const std::string& modulePath)
{
    // A failure here ends the registration before the type library is touched; a failure further
    // down leaves the class keys written.
    HRESULT hr = pluginModule().registerClasses({{"MODULE", modulePath}});
    if (FAILED(hr)) return hr;
    const std::u16string path = com::toUtf16(modulePath);
    const std::u16string folder = com::toUtf16(folderOf(modulePath));
    ITypeLib* lib = nullptr;
    hr = LoadTypeLib(path.c_str(), &lib);
    if (FAILED(hr)) return hr;
    // The module's folder is given as the library's help directory.
    hr = RegisterTypeLib(lib, path.c_str(), folder.c_str());
    // The reference from LoadTypeLib is given back whether or not the registration succeeded; hr
    // still holds its result.
    lib->Release();
    return hr;
}

HRESULT unregisterServer()
{
    // Both removals are tried even if the first one fails, and the first error is the one
    // returned.
    const HRESULT hr = com::updateRegistry(registryScript(), false, {});
    const com::tlb::Library& l = typeLibrary();
    // A type library that is not registered counts as success, so that removing it a second time
    // is no error.
    const HRESULT lib =
        com::detail::classKeyExists("TypeLib\\" + com::guidText(l.libid) + "\\1.0")
            ? UnRegisterTypeLib(l.libid, l.major, l.minor, l.lcid, SYS_WIN64)
            : S_OK;
    return FAILED(hr) ? hr : lib;
}

}  // namespace tvp
