// The built driver library as a host sees it: its exports, its
// registration into a temporary HKCR, creation by ProgID and its type
// library loaded through the registry.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <mutex>
#include <sstream>
#include <thread>
#include <string>

#include "clients/scriptbridge/ScriptBridge_i.h"
#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/Geom.h"
#include "platform/com/Registrar.h"
#include "platform/win/Module.h"
#include "platform/win/Registry.h"
#include "platform/win/Resources.h"
#include "platform/win/Version.h"
#include "testing/ChildProcess.h"
#include "platform/cmmdriver/testing/FakeHost.h"
#include "testing/ComTestSupport.h"
#include "testing/RegistryTestSupport.h"

namespace {

struct Library {
    void* handle = nullptr;
    HRESULT (*canUnloadNow)() = nullptr;
    HRESULT (*getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT (*registerServer)() = nullptr;
    HRESULT (*unregisterServer)() = nullptr;
    std::string path;
};

// The driver, loaded once and kept, as the COM stand-in keeps it.
const Library& driver()
{
    static const Library lib = [] {
        Library l;
        l.path = std::filesystem::canonical(SCRIPTBRIDGE_LIBRARY).string();
        l.handle = dlopen(l.path.c_str(), RTLD_NOW);
        EXPECT_NE(nullptr, l.handle) << dlerror();
        l.canUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(l.handle, "DllCanUnloadNow"));
        l.getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(l.handle, "DllGetClassObject"));
        l.registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(l.handle, "DllRegisterServer"));
        l.unregisterServer = reinterpret_cast<HRESULT (*)()>(dlsym(l.handle, "DllUnregisterServer"));
        return l;
    }();
    return lib;
}

std::string folderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

std::set<std::string> classKeys(const std::string& progId, const std::string& progDesc, const std::string& clsid,
                                const std::string& clsidDesc, const std::string& module)
{
    const std::string k = "CLSID\\" + clsid;
    return {progId + ".1=" + progDesc,
            progId + ".1\\CLSID=" + clsid,
            progId + "=" + progDesc,
            progId + "\\CLSID=" + clsid,
            progId + "\\CurVer=" + progId + ".1",
            k + "=" + clsidDesc,
            k + "\\ProgID=" + progId + ".1",
            k + "\\VersionIndependentProgID=" + progId,
            k + "\\Programmable",
            k + "\\InprocServer32=" + module,
            k + "\\InprocServer32@ThreadingModel=Apartment",
            k + "\\TypeLib={3CFF11A2-EAAC-11D3-A051-0060B057490A}"};
}

std::set<std::string> expectedRegistration(const std::string& typeLibPath)
{
    const std::string m = driver().path;
    std::set<std::string> all = {"CLSID", "TypeLib", "TypeLib\\{3CFF11A2-EAAC-11D3-A051-0060B057490A}"};
    for (const auto& s :
         {classKeys("ScriptBridge.CMMProtocolScript", "CMMProtocolScript Class",
                    "{3CFF1133-EAAC-11D3-A051-0060B057490A}", "CMMDriverScript3 Class", m),
          classKeys("ScriptBridge.SynchronousCNCCall", "SynchronousCNCCall Class",
                    "{3CFF11BB-EAAC-11D3-A051-0060B057490A}", "CMMDriverScript3 Class", m),
          classKeys("ScriptBridge.ProbeHeadForScript", "ProbeHeadForScript Class",
                    "{3CFF11B9-EAAC-11D3-A051-0060B057490A}", "ProbeHeadForScript Class", m)})
        all.insert(s.begin(), s.end());
    const std::string v = "TypeLib\\{3CFF11A2-EAAC-11D3-A051-0060B057490A}\\1.0";
    all.insert(v + "=ScriptBridge 1.0 Type Library");
    all.insert(v + "\\409");
    all.insert(v + "\\409\\win32=" + typeLibPath);
    all.insert(v + "\\FLAGS=0");
    all.insert(v + "\\HELPDIR=" + folderOf(m));
    return all;
}

class ScriptBridgeLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, driver().handle); }
    testsupport::TempRegistryStore store;
};

std::string text(BSTR b)
{
    std::string s = com::fromBstr(b);
    SysFreeString(b);
    return s;
}

}  // namespace

TEST_F(ScriptBridgeLibrary, ExportsExactlyTheFourComEntryPoints)
{
    // Loading ran the application's InitInstance: the geometry library
    // and the framework were initialised.
    EXPECT_GE(geomInitCountForTesting(), 1);
    EXPECT_GE(CMMDriverLib::initCountForTesting(), 1);

    testsupport::ChildProcess nm({NM_PROGRAM, "-D", "--defined-only", driver().path}, {}, true);
    ASSERT_EQ(0, nm.waitExit(testsupport::ChildProcess::Limit(20000)));
    std::istringstream lines(nm.output());
    std::set<std::string> names;
    std::string address, kind, name;
    while (lines >> address >> kind >> name) names.insert(name);
    EXPECT_EQ((std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                     "DllUnregisterServer"}),
              names);
}

TEST_F(ScriptBridgeLibrary, RegistersExactlyItsClassesAndTypeLibraryAndUnregistersThem)
{
    ASSERT_EQ(S_OK, driver().registerServer());
    EXPECT_EQ(expectedRegistration(driver().path), testsupport::classesRootTree());
    EXPECT_EQ(S_OK, driver().unregisterServer());
    EXPECT_EQ((std::set<std::string>{"CLSID", "TypeLib"}), testsupport::classesRootTree());
    EXPECT_EQ(S_OK, driver().unregisterServer());
}

TEST_F(ScriptBridgeLibrary, UnregistrationWithoutTheAutomationLibraryRemovesTheClassesAndAnswersSuccess)
{
    // The driver finds UnRegisterTypeLib through the system's library at run time.
    const win::HMODULE oleaut = win::LoadLibrary("oleaut32.dll");
    ASSERT_NE(nullptr, oleaut);
    EXPECT_EQ(reinterpret_cast<win::FARPROC>(&UnRegisterTypeLib), win::GetProcAddress(oleaut, "UnRegisterTypeLib"));
    ASSERT_EQ(S_OK, driver().registerServer());
    {
        win::SystemModuleRemovedForTesting removed("oleaut32");
        EXPECT_EQ(S_OK, driver().unregisterServer());
    }
    // The classes are gone and the type library stays registered.
    std::set<std::string> left = expectedRegistration(driver().path);
    for (auto it = left.begin(); it != left.end();)
        it = it->rfind("TypeLib", 0) == 0 || *it == "CLSID" ? std::next(it) : left.erase(it);
    EXPECT_EQ(left, testsupport::classesRootTree());
    EXPECT_EQ(1, win::loadCountForTesting(oleaut));  // the driver freed what it loaded
    win::FreeLibrary(oleaut);
    EXPECT_EQ(S_OK, driver().unregisterServer());
    EXPECT_EQ((std::set<std::string>{"CLSID", "TypeLib"}), testsupport::classesRootTree());
}

TEST_F(ScriptBridgeLibrary, WithoutItsEmbeddedLibraryRegistrationLoadsTheFileBesideIt)
{
    ASSERT_EQ(folderOf(driver().path), folderOf(SCRIPTBRIDGE_TLB));
    com::hideEmbeddedTypeLibsForTesting(true);
    const HRESULT hr = driver().registerServer();
    com::hideEmbeddedTypeLibsForTesting(false);
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(expectedRegistration(std::filesystem::canonical(SCRIPTBRIDGE_TLB).string()),
              testsupport::classesRootTree());
    ITypeLib* lib = nullptr;
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_ScriptBridgeLib, 1, 0, 0x409, &lib));
    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(IID__ICMMDriver3Script, &info));
    std::u16string n = u"Sleep";
    OLECHAR* names[] = {n.data()};
    MEMBERID id = 0;
    EXPECT_EQ(S_OK, info->GetIDsOfNames(names, 1, &id));
    EXPECT_EQ(0x60020041, id);
    info->Release();
    lib->Release();
    driver().unregisterServer();
}

TEST_F(ScriptBridgeLibrary, AFailingRegistryScriptEndsTheRegistration)
{
    testsupport::TempDir dir("scriptbridge");
    const std::string blocker = (dir.path / "file").string();
    std::ofstream(blocker) << "x";
    win::setRegistryStoreRoot(blocker + "/store");
    EXPECT_EQ(E_ACCESSDENIED, driver().registerServer());
    EXPECT_EQ(S_OK, driver().unregisterServer());
    win::setRegistryStoreRoot(store.path());
    EXPECT_EQ(std::set<std::string>{}, testsupport::classesRootTree());
}

TEST_F(ScriptBridgeLibrary, HostCreatesTheObjectsByProgId)
{
    ASSERT_EQ(S_OK, driver().registerServer());
    ASSERT_EQ(S_OK, CMMDriverLib::RegisterHostPackage());
    testsupport::StaThread host;
    host.run([] {
        CLSID protocolClass, callClass;
        for (auto [progId, clsid, expected] :
             {std::make_tuple("ScriptBridge.CMMProtocolScript", &protocolClass, CLSID_CMMProtocolScript),
              std::make_tuple("ScriptBridge.SynchronousCNCCall.1", &callClass, CLSID_SynchronousCNCCall)}) {
            BSTR p = com::toBstr(progId);
            EXPECT_EQ(S_OK, CLSIDFromProgID(p, clsid));
            SysFreeString(p);
            EXPECT_EQ(expected, *clsid);
        }
        ICMMProtocol* protocol = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(protocolClass, nullptr, CLSCTX_INPROC_SERVER, IID_ICMMProtocol,
                                         reinterpret_cast<void**>(&protocol)));
        ISynchronousCNCCall* call = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(callClass, nullptr, CLSCTX_INPROC_SERVER, IID_ISynchronousCNCCall,
                                         reinterpret_cast<void**>(&call)));
        // The call object's IDispatch answers through the driver's registered library.
        std::u16string n = u"TouchPoint";
        OLECHAR* names[] = {n.data()};
        DISPID id = 0;
        EXPECT_EQ(S_OK, call->GetIDsOfNames(GUID_NULL, names, 1, 0, &id));
        EXPECT_EQ(0x6002000A, id);
        EXPECT_EQ(0u, call->Release());

        IClassFactory* a = nullptr;
        IClassFactory* b = nullptr;
        ASSERT_EQ(S_OK, driver().getClassObject(CLSID_CMMProtocolScript, IID_IClassFactory, reinterpret_cast<void**>(&a)));
        ASSERT_EQ(S_OK, driver().getClassObject(CLSID_CMMProtocolScript, IID_IClassFactory, reinterpret_cast<void**>(&b)));
        EXPECT_EQ(a, b);
        a->Release();
        b->Release();
        EXPECT_EQ(E_POINTER, driver().getClassObject(CLSID_CMMProtocolScript, IID_IClassFactory, nullptr));
        for (const CLSID& refused : {CLSID_ProbeHeadForScript, CLSID_Debug, GUID_NULL}) {
            a = reinterpret_cast<IClassFactory*>(&id);
            EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
                      driver().getClassObject(refused, IID_IClassFactory, reinterpret_cast<void**>(&a)));
            EXPECT_EQ(nullptr, a);
        }

        // The driver stays while its object lives, and while the framework
        // holds objects though the lock count is zero.
        EXPECT_EQ(S_FALSE, driver().canUnloadNow());
        EXPECT_EQ(0u, protocol->Release());
        EXPECT_EQ(S_OK, driver().canUnloadNow());
        {
            CMMDriverLib::FrameworkObjectHold hold;
            EXPECT_EQ(S_FALSE, driver().canUnloadNow());
        }
        EXPECT_EQ(S_OK, driver().canUnloadNow());
    });
    CMMDriverLib::UnregisterHostPackage();
    driver().unregisterServer();
}

TEST_F(ScriptBridgeLibrary, TheHostRunsAProtocolScriptThroughTheLibraryAndLetsItGo)
{
    ASSERT_EQ(S_OK, driver().registerServer());
    ASSERT_EQ(S_OK, CMMDriverLib::RegisterHostPackage());
    {
        cmmhost::FakeHost host;
        ASSERT_EQ(S_OK, host.create("ScriptBridge.CMMProtocolScript"));
        ASSERT_EQ(S_OK, host.setScript((std::filesystem::path(SCRIPTBRIDGE_TEST_DATA) / "entries.js").string()));
        ASSERT_EQ(S_OK, host.connect(true));
        host.status()->SetCNCStatus(WAITING_FOR_COMMAND);
        const int c = host.addController();
        ASSERT_EQ(S_OK, host.lock(c));
        ::status st = ActionError;
        EXPECT_EQ(S_OK, host.rapidMoveTo(c, 3, 2, 1, &st));
        EXPECT_EQ(ActionPending, st) << "the script's answer";
        EXPECT_EQ(S_FALSE, driver().canUnloadNow());
    }
    // The protocol went with the host, its engine and thread with it.
    EXPECT_EQ(S_OK, driver().canUnloadNow());
    CMMDriverLib::UnregisterHostPackage();
    driver().unregisterServer();
}

namespace {

// A protocol that records the threads its references are taken on.
class ThreadRecordingProtocol final : public ICMMProtocol {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_ICMMProtocol) return E_NOINTERFACE;
        *ppv = static_cast<ICMMProtocol*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override
    {
        std::lock_guard<std::mutex> lock(m);
        threads.push_back(win::GetCurrentThreadId());
        return 2;
    }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT get_Configurator(ICMMProtocolConfigurator**) override { return E_NOTIMPL; }
    HRESULT StartTransaction() override { return E_NOTIMPL; }
    HRESULT StopTransaction() override { return E_NOTIMPL; }
    HRESULT ForceCurrentPositionUpdate() override { return E_NOTIMPL; }
    HRESULT get_UIExtensionCommands(ICMMUIExtensionCommands**) override { return E_NOTIMPL; }
    HRESULT GetCNCControllingObject(ICMMCNCController**) override { return E_NOTIMPL; }
    HRESULT get_CNCSTATUS(CNCSTATUS*) override { return E_NOTIMPL; }
    HRESULT get_ProbeDatabase(ISimpleProbeDatabase**) override { return E_NOTIMPL; }
    HRESULT get_Connected(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_Connected(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_CalibrationMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_CalibrationMode(VARIANT_BOOL) override { return E_NOTIMPL; }

    std::vector<win::DWORD> taken()
    {
        std::lock_guard<std::mutex> lock(m);
        std::vector<win::DWORD> t;
        t.swap(threads);
        return t;
    }

private:
    std::mutex m;
    std::vector<win::DWORD> threads;
};

// Creates the synchronous call by its ProgID as IDispatch and hands it the
// protocol: the object takes its reference in its own apartment.
HRESULT createCallAndSetProtocol(ICMMProtocol* protocol, IDispatch** made)
{
    CLSID clsid{};
    BSTR p = com::toBstr("ScriptBridge.SynchronousCNCCall");
    HRESULT hr = CLSIDFromProgID(p, &clsid);
    SysFreeString(p);
    if (FAILED(hr)) return hr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(made));
    if (FAILED(hr)) return hr;
    const DISPID id = testsupport::dispIdOf(*made, "CMMProtocol");
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = protocol;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&v, &put, 1, 1};
    return (*made)->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

}  // namespace

TEST_F(ScriptBridgeLibrary, ObjectsLiveInTheCallersApartmentOrTheMainOneForMultithreadedCallers)
{
    ASSERT_EQ(S_OK, driver().registerServer());
    CLSID clsid{};
    BSTR p = com::toBstr("ScriptBridge.SynchronousCNCCall");
    EXPECT_EQ(S_OK, CLSIDFromProgID(p, &clsid));
    SysFreeString(p);
    EXPECT_EQ(CLSID_SynchronousCNCCall, clsid);

    ThreadRecordingProtocol protocol;
    testsupport::StaThread main;    // the first apartment: the process's main one
    testsupport::StaThread second;  // another single-threaded caller
    main.run([] {});
    for (testsupport::StaThread* caller : {&main, &second}) {
        IDispatch* call = caller->run([&] {
            IDispatch* made = nullptr;
            EXPECT_EQ(S_OK, createCallAndSetProtocol(&protocol, &made));
            return made;
        });
        ASSERT_NE(nullptr, call);
        const std::vector<win::DWORD> taken = protocol.taken();  // in the caller's apartment
        EXPECT_FALSE(taken.empty());
        EXPECT_EQ(std::vector<win::DWORD>(taken.size(), caller->id()), taken);
        caller->run([&] { call->Release(); });
        protocol.taken();
    }

    // From the multithreaded apartment: made in the main apartment, reached through a proxy.
    std::thread mta([&] {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        IDispatch* call = nullptr;
        EXPECT_EQ(S_OK, createCallAndSetProtocol(&protocol, &call));
        if (call) {
            EXPECT_EQ(0x6002000A, testsupport::dispIdOf(call, "TouchPoint"));
            call->Release();
        }
        // ProbeHeadForScript is registered, but has no class object.
        IUnknown* head = reinterpret_cast<IUnknown*>(&call);
        EXPECT_NE(S_OK, CoCreateInstance(CLSID_ProbeHeadForScript, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         reinterpret_cast<void**>(&head)));
        EXPECT_EQ(nullptr, head);
        CoUninitialize();
    });
    mta.join();
    const std::vector<win::DWORD> taken = protocol.taken();
    EXPECT_FALSE(taken.empty());
    EXPECT_EQ(std::vector<win::DWORD>(taken.size(), main.id()), taken);
    main.run([] {
        IUnknown* head = nullptr;
        EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, CoCreateInstance(CLSID_ProbeHeadForScript, nullptr, CLSCTX_INPROC_SERVER,
                                                              IID_IUnknown, reinterpret_cast<void**>(&head)));
    });
    driver().unregisterServer();
}

namespace {

struct LoadedLibrary {
    ITypeLib* lib = nullptr;
    LoadedLibrary()
    {
        EXPECT_EQ(S_OK, LoadRegTypeLib(LIBID_ScriptBridgeLib, 1, 0, 0x409, &lib));
    }
    ~LoadedLibrary()
    {
        if (lib) lib->Release();
    }
    ITypeInfo* info(const GUID& id) const
    {
        ITypeInfo* i = nullptr;
        EXPECT_EQ(S_OK, lib->GetTypeInfoOfGuid(id, &i));
        return i;
    }
    // The index of a type by name.
    ITypeInfo* named(const std::string& name) const
    {
        for (UINT k = 0; k < lib->GetTypeInfoCount(); ++k) {
            BSTR n = nullptr;
            lib->GetDocumentation(static_cast<int>(k), &n, nullptr, nullptr, nullptr);
            if (text(n) == name) {
                ITypeInfo* i = nullptr;
                lib->GetTypeInfo(k, &i);
                return i;
            }
        }
        ADD_FAILURE() << "no type " << name;
        return nullptr;
    }
};

}  // namespace

TEST_F(ScriptBridgeLibrary, TypeLibraryLoadedThroughTheRegistryHoldsTheIdsFlagsEnumerationsAndClasses)
{
    ASSERT_EQ(S_OK, driver().registerServer());
    LoadedLibrary l;
    ASSERT_NE(nullptr, l.lib);
    TLIBATTR* la = nullptr;
    l.lib->GetLibAttr(&la);
    EXPECT_EQ(1033u, la->lcid);
    EXPECT_EQ(SYS_WIN32, la->syskind);
    l.lib->ReleaseTLibAttr(la);

    ITypeInfo* script = l.info(IID__ICMMDriver3Script);
    struct Id {
        const char* name;
        MEMBERID id;
    };
    for (const Id& c : {Id{"SendTrackingPoint", 2}, Id{"CMMParameters", 12}, Id{"ProbeHeadAngles", 11},
                        Id{"SupportMultipointMove", 10}, Id{"ReportCNCError", 0x60020005}, Id{"Sleep", 0x60020041},
                        Id{"ProbeHeadProtocol", 0x6002000D}, Id{"DiscardExcessContactPoints", 0x6002003F}})
        EXPECT_EQ(c.id, testsupport::memberIdOf(script, c.name)) << c.name;
    TYPEATTR* ta = nullptr;
    script->GetTypeAttr(&ta);
    for (UINT k = 0; k < ta->cFuncs; ++k) {
        FUNCDESC* fd = nullptr;
        script->GetFuncDesc(k, &fd);
        EXPECT_EQ(fd->memid == 10, (fd->wFuncFlags & FUNCFLAG_FHIDDEN) != 0) << fd->memid;
        script->ReleaseFuncDesc(fd);
    }
    EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FDUAL);
    script->ReleaseTypeAttr(ta);
    script->Release();

    // The engine interfaces are restricted, yet present.
    for (const IID& restricted : {IID__IScriptEngine, IID__IScriptEngineCallback}) {
        ITypeInfo* i = l.info(restricted);
        ASSERT_NE(nullptr, i);
        i->GetTypeAttr(&ta);
        EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FRESTRICTED);
        EXPECT_EQ(TKIND_INTERFACE, ta->typekind);
        i->ReleaseTypeAttr(ta);
        i->Release();
    }

    struct Values {
        const char* name;
        std::vector<std::pair<const char*, LONG>> values;
    };
    const Values enums[] = {
        {"CNCSTATUS", {{"BUSY", 0}, {"UNINITIALIZED", 1}, {"WAITING_FOR_COMMAND", 2}, {"EMERGENCY_STOP_ON", 3}}},
        {"status", {{"ActionOK", 1}, {"ActionDenied", 2}, {"ActionPending", 3}, {"ActionError", 4}}},
        {"CNCCOMPLETION",
         {{"MOVE_COMPLETE", 0}, {"MOVE_CANCELED", 1}, {"ERROR_COLLISION_DETECTED", 2}, {"ERROR_NO_TOUCH_DETECTED", 3},
          {"ERROR_TOUCH_DURING_BACKOFF", 4}, {"ERROR_MOVE_OUTSIDE_BOUNDARY", 5}, {"ERROR_PROBEHEAD_ERROR", 6},
          {"ERROR_ILLEGAL_TOUCH", 7}, {"ERROR_UNSPECIFIED", -1}}},
        {"SEVERITY", {{"WARNING", 0}, {"SEVERE", 1}, {"FATAL", 2}}},
        {"VirtualCommand",
         {{"VIRTUAL_OK", 0}, {"VIRTUAL_CANCEL", 1}, {"CANCEL_POINT", 2}, {"RUN_PROGRAM", 3}, {"STEP_PROGRAM", 4},
          {"PAUSE_PROGRAM", 5}}},
        {"CMMTYPE",
         {{"CMM_UNDEFINED", -1}, {"CONVENTIONAL_CARTESIAN_MANUAL_CMM", 1}, {"CONVENTIONAL_CARTESIAN_CNC_CMM", 2},
          {"ARTICULATED_ARM", 11}, {"THEODOLITE", 20}, {"CNC_THEODOLITE", 21}}},
        {"ERROR_MAPPING_TYPE",
         {{"CAN_ACCEPT_ERROR_MAP", 0}, {"RECEIVES_ERROR_MAPPED_COORDS", 1}, {"ERROR_MAPPING_INAPPROPRIATE", 2}}},
        {"_PROBESENSORTYPE",
         {{"PROBESENSOR_UNDEFINED", -1}, {"TRIGGERPROBE_SPHERE", 10}, {"TRIGGERPROBE_CYLINDER", 11},
          {"TRIGGERPROBE_DISK", 12}, {"RIGIDPROBE_SPHERE", 20}, {"RIGIDPROBE_CYLINDER", 21}, {"RIGIDPROBE_DISK", 22},
          {"ANALOGSCANNING_SPHERE", 30}, {"SENSOR_VIDEO", 100}, {"SENSOR_LASER_STRIPE", 200}, {"SENSOR_INFRARED", 300},
          {"SENSOR_NOCONTACT", 400}, {"SENSOR_XRAY", 500}}},
    };
    for (const Values& e : enums) {
        ITypeInfo* i = l.named(e.name);
        ASSERT_NE(nullptr, i);
        i->GetTypeAttr(&ta);
        EXPECT_EQ(TKIND_ENUM, ta->typekind);
        ASSERT_EQ(e.values.size(), ta->cVars) << e.name;
        i->ReleaseTypeAttr(ta);
        for (UINT k = 0; k < e.values.size(); ++k) {
            VARDESC* vd = nullptr;
            i->GetVarDesc(k, &vd);
            BSTR n = nullptr;
            i->GetDocumentation(vd->memid, &n, nullptr, nullptr, nullptr);
            EXPECT_EQ(e.values[k].first, text(n));
            EXPECT_EQ(e.values[k].second, vd->lpvarValue->lVal) << e.values[k].first;
            i->ReleaseVarDesc(vd);
        }
        i->Release();
    }

    struct Class {
        const CLSID* clsid;
        const char* help;
        std::vector<const char*> interfaces;  // the default source last
    };
    const Class classes[] = {
        {&CLSID_DummyCMMProtocol, "DummyCMMProtocol Class", {"ICMMProtocol", "_IConnectorParent", "_ICMMProtocolEvents"}},
        {&CLSID_CMMProtocolScript,
         "CMMProtocolScript Class",
         {"ICMMProtocol", "_IConnectorParent", "IProvideClassInfo2", "IProvideClassInfo", "IDispatch",
          "IConnectionPointContainer", "_IScriptEngineCallback", "_ICMMProtocolEvents"}},
        {&CLSID_CMMDriverScript3Internal,
         "CMMDriverScript3Internal Class",
         {"_ICMMDriver3Script", "IConnectionPointContainer", "_IScriptEngine"}},
        {&CLSID_ProbeHeadForScript,
         "Scripting ProbeHead Class",
         {"IIndexableProbeHeadProtocol", "_IIndexableProbeHeadProtocolEvents"}},
        {&CLSID_SynchronousCNCCall, "", {"ISynchronousCNCCall"}},
        {&CLSID_Debug, "Debug object", {"IDebugStreamPwi"}},
        {&CLSID_CMMDriverScript2Internal, "CMMDriverScript2Internal Class", {"_ICMMDriver2Script", "_IScriptEngine"}},
    };
    for (const Class& c : classes) {
        ITypeInfo* i = l.info(*c.clsid);
        ASSERT_NE(nullptr, i);
        BSTR help = nullptr;
        i->GetDocumentation(MEMBERID_NIL, nullptr, &help, nullptr, nullptr);
        EXPECT_EQ(c.help, text(help));
        i->GetTypeAttr(&ta);
        EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FCANCREATE);
        ASSERT_EQ(c.interfaces.size(), ta->cImplTypes) << c.help;
        i->ReleaseTypeAttr(ta);
        const bool hasSource = std::string(c.interfaces.back()).find("Events") != std::string::npos;
        for (UINT k = 0; k < c.interfaces.size(); ++k) {
            HREFTYPE ref = 0;
            ASSERT_EQ(S_OK, i->GetRefTypeOfImplType(k, &ref));
            ITypeInfo* itf = nullptr;
            ASSERT_EQ(S_OK, i->GetRefTypeInfo(ref, &itf));
            BSTR n = nullptr;
            itf->GetDocumentation(MEMBERID_NIL, &n, nullptr, nullptr, nullptr);
            EXPECT_EQ(c.interfaces[k], text(n));
            itf->Release();
            int flags = 0;
            i->GetImplTypeFlags(k, &flags);
            const bool source = hasSource && k + 1 == c.interfaces.size();
            EXPECT_EQ(source ? IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE : k == 0 ? IMPLTYPEFLAG_FDEFAULT : 0, flags)
                << c.interfaces[k];
        }
        i->Release();
    }
    driver().unregisterServer();
}

TEST_F(ScriptBridgeLibrary, CarriesItsStringTableAndItsSelfRegisteringVersionBlock)
{
    const std::string file = std::filesystem::path(driver().path).filename().string();
    const win::DWORD size = win::GetFileVersionInfoSizeA(file.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(win::GetFileVersionInfoA(file.c_str(), 0, size, block.data()));
    struct Entry {
        const char* name;
        const char* value;
    };
    for (const Entry& e : {Entry{"FileDescription", "ScriptBridge Module"}, Entry{"ProductName", "ScriptBridge Module"},
                           Entry{"InternalName", "ScriptBridge"}, Entry{"OriginalFilename", "ScriptBridge.DLL"},
                           Entry{"FileVersion", "1, 0, 0, 1"}, Entry{"CompanyName", ""}, Entry{"OLESelfRegister", ""}}) {
        void* value = nullptr;
        win::UINT len = 0;
        ASSERT_TRUE(win::VerQueryValueA(block.data(), (std::string("\\StringFileInfo\\040904b0\\") + e.name).c_str(),
                                        &value, &len))
            << e.name;
        EXPECT_EQ(e.value, std::string(static_cast<const char*>(value))) << e.name;
    }
    void* fixed = nullptr;
    win::UINT len = 0;
    ASSERT_TRUE(win::VerQueryValueA(block.data(), "\\", &fixed, &len));
    EXPECT_EQ(0x00010000u, static_cast<win::VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS);
    EXPECT_EQ(0x00000001u, static_cast<win::VS_FIXEDFILEINFO*>(fixed)->dwFileVersionLS);

    struct Text {
        win::UINT id;
        const char* text;
    };
    for (const Text& t : {Text{100, "ScriptBridge"}, Text{102, "."}, Text{107, "2pi/min|RPM|revolutions per minute"},
                          Text{200, "Re&start Script"}, Text{201, "Script &Information..."}, Text{202, "Yes"},
                          Text{203, "No"}, Text{204, "Please change the CMM's probe to probe number %1!ld!"}}) {
        char buffer[256] = {};
        EXPECT_GT(win::LoadString(nullptr, t.id, buffer, sizeof buffer), 0) << t.id;
        EXPECT_EQ(t.text, std::string(buffer));
    }
    // Each unit line: a unit, a code and a description.
    for (win::UINT id = 103; id <= 107; ++id) {
        char buffer[1024] = {};
        ASSERT_GT(win::LoadString(nullptr, id, buffer, sizeof buffer), 0);
        std::istringstream lines(buffer);
        std::string line;
        while (std::getline(lines, line))
            EXPECT_EQ(2, std::count(line.begin(), line.end(), '|')) << id << ": " << line;
    }
}
