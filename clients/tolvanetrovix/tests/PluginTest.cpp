// The plug-in's COM object as the host sees it, created through its class
// object on a host thread, over the fake settings store; and its
// registration into a temporary HKEY_CLASSES_ROOT.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "clients/tolvanetrovix/CTolvaneTrovix.h"
#include "clients/tolvanetrovix/CTolvaneTrovixPlugin.h"
#include "clients/tolvanetrovix/DriverInternals.h"
#include "clients/tolvanetrovix/TolvaneTrovixSettings.h"
#include "clients/tolvanetrovix/tests/FakeHost.h"
#include "testing/ComTestSupport.h"
#include "testing/RegistryTestSupport.h"

using testsupport::StaThread;

namespace {

const std::string kPluginSection = "TolvaneTrovix Plugin";

// The vtable slot of an interface's member.
template <class M>
std::size_t slotOf(M member)
{
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } raw;
    static_assert(sizeof(M) == sizeof(raw), "a pointer to a member function");
    std::memcpy(&raw, &member, sizeof raw);
    return (raw.ptr - 1) / sizeof(void*);
}

struct Plugin : ::testing::Test {
    tvptest::CallLog log;
    tvptest::FakeSettingsStore store{log};
    tvptest::FakeCommandCenter centre{log};
    tvptest::FakePluginSite site{log, store, &centre};
    StaThread host;
    CTolvaneTrovix& driver = CTolvaneTrovix::Instance();
    IIMPlugin* plugin = nullptr;
    IIMProbe5* probe = nullptr;

    void SetUp() override
    {
        tvp::installDriverLink(&driver);
        host.run([this] {
            IClassFactory* factory = tvp::pluginClassFactory();
            ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IIMPlugin,
                                                    reinterpret_cast<void**>(&plugin)));
            ASSERT_EQ(S_OK, plugin->QueryInterface(IID_IIMProbe5, reinterpret_cast<void**>(&probe)));
        });
    }
    void TearDown() override
    {
        host.run([this] {
            if (probe) probe->Release();
            if (plugin) plugin->Release();
            if (const DWORD c = driver.PluginSiteCookie()) tvp::revokeGlobal(c);
            if (const DWORD c = driver.CommandCenterCookie()) tvp::revokeGlobal(c);
        });
        driver.SetPluginSiteCookie(0);
        driver.SetCommandCenterCookie(0);
        CTolvaneTrovixSettings::instance().HostUnitsScalingFactorSet(1.0);
        EXPECT_EQ(0, tvp::pluginModule().lockCount().count());
    }
    double storedDouble(const char* key) { return store.doubles[{kPluginSection, key}]; }
    LONG storedInt(const char* key) { return store.ints[{kPluginSection, key}]; }
    // Loads the plug-in with the fake site; its result.
    HRESULT load(LONG* loaded)
    {
        return host.run([&] { return plugin->Load(site.unknown(), loaded); });
    }
};

}  // namespace

TEST_F(Plugin, AnswersItsInterfacesInOrderAndTheProbeChainIsOnePointer)
{
    host.run([&] {
        const IID ids[] = {IID_IUnknown,    IID_ITolvaneTrovixPlugin, IID_IDispatch,   IID_IIMPlugin,
                           IID_IIMProbe,    IID_IIMProbe2,            IID_IIMProbe3,   IID_IIMProbe4,
                           IID_IIMProbe5,   IID_IIMSettings,          IID_IIMUnitsUser};
        void* got[11] = {};
        for (int i = 0; i < 11; ++i) {
            ASSERT_EQ(S_OK, plugin->QueryInterface(ids[i], &got[i])) << i;
            static_cast<IUnknown*>(got[i])->Release();
        }
        EXPECT_EQ(got[0], got[1]);  // IUnknown goes to the first
        EXPECT_EQ(got[1], got[2]);
        for (int i = 5; i <= 8; ++i) EXPECT_EQ(got[4], got[i]);
        EXPECT_EQ(got[3], static_cast<void*>(plugin));
        void* none = &none;
        EXPECT_EQ(E_NOINTERFACE, plugin->QueryInterface(IID_HostApplication, &none));
        EXPECT_EQ(nullptr, none);

        auto* dispatch = static_cast<IDispatch*>(got[2]);
        UINT count = 0;
        EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
        EXPECT_EQ(1u, count);
        EXPECT_EQ(tvp::pluginModule().lockCount().count(), 1);
    });
}

TEST_F(Plugin, AnAggregatedObjectAnswersForItsOuterObject)
{
    struct Outer final : IUnknown {
        ULONG refs = 1;
        IUnknown* inner = nullptr;
        HRESULT QueryInterface(REFIID riid, void** ppv) override
        {
            if (riid == IID_IUnknown) {
                *ppv = this;
                ++refs;
                return S_OK;
            }
            return inner->QueryInterface(riid, ppv);
        }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override { return --refs; }
    } outer;
    host.run([&] {
        IClassFactory* factory = tvp::pluginClassFactory();
        void* p = nullptr;
        EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, IID_IIMPlugin, &p));
        ASSERT_EQ(S_OK, factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)));
        EXPECT_EQ(2, tvp::pluginModule().lockCount().count());
        IIMSettings* settings = nullptr;
        ASSERT_EQ(S_OK, outer.inner->QueryInterface(IID_IIMSettings, reinterpret_cast<void**>(&settings)));
        EXPECT_EQ(2u, outer.refs);  // the interface's reference is the outer object's
        IUnknown* identity = nullptr;
        ASSERT_EQ(S_OK, settings->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
        EXPECT_EQ(&outer, identity);
        identity->Release();
        settings->Release();
        EXPECT_EQ(1u, outer.refs);
        void* self = nullptr;
        ASSERT_EQ(S_OK, outer.inner->QueryInterface(IID_IUnknown, &self));
        EXPECT_EQ(outer.inner, self);  // the inner unknown answers itself
        outer.inner->Release();
        outer.inner->Release();
        EXPECT_EQ(1, tvp::pluginModule().lockCount().count());
    });
}

TEST_F(Plugin, LoadKeepsTheCommandCentreAndTheSiteAndWithoutAnApplicationRegistersNothing)
{
    LONG loaded = 5;
    site.withApplication = false;
    EXPECT_EQ(1, load(&loaded));
    EXPECT_EQ(0, loaded);
    EXPECT_EQ(0u, driver.PluginSiteCookie());
    EXPECT_EQ(0u, driver.CommandCenterCookie());
    store.ints[{kPluginSection, "PROBING_MODE"}] = 2;
    WORD mode = 9;
    EXPECT_EQ(S_OK, host.run([&] { return probe->GetProbingMode(&mode); }));
    EXPECT_EQ(0, mode);  // no store without a site
    EXPECT_EQ(1, host.run([&] { return plugin->Load(nullptr, &loaded); }));
    EXPECT_EQ(1, host.run([&] { return plugin->Load(site.unknown(), nullptr); }));

    site.withApplication = true;
    EXPECT_EQ(S_OK, load(&loaded));
    EXPECT_EQ(1, loaded);
    EXPECT_TRUE(log.has("GetServices"));
    EXPECT_TRUE(log.has("GetCommandCenter"));
    EXPECT_NE(0u, driver.PluginSiteCookie());
    EXPECT_NE(0u, driver.CommandCenterCookie());
    EXPECT_EQ(S_OK, host.run([&] { return probe->GetProbingMode(&mode); }));
    EXPECT_EQ(2, mode);

    // Unload revokes both; the cookies stay in the driver.
    const DWORD siteCookie = driver.PluginSiteCookie();
    EXPECT_EQ(S_OK, host.run([&] { return plugin->Unload(); }));
    EXPECT_EQ(siteCookie, driver.PluginSiteCookie());
    host.run([&] {
        void* p = nullptr;
        EXPECT_EQ(E_INVALIDARG, testsupport::globalTable()->GetInterfaceFromGlobal(siteCookie, IID_HostPluginSite, &p));
    });
    driver.SetPluginSiteCookie(0);
    driver.SetCommandCenterCookie(0);
}

TEST_F(Plugin, FixedAnswerFamiliesAnswerTheirValueAndAMissingOutGivesOne)
{
    using Word = HRESULT (IIMProbe5::*)(WORD*);
    const struct {
        std::size_t slot;
        Word member;
        WORD value;
    } words[] = {
        {3, &IIMProbe5::Slot3, 0},        {4, &IIMProbe5::Slot4, 0},       {35, &IIMProbe5::Slot35, 0},
        {36, &IIMProbe5::Slot36, 0},      {37, &IIMProbe5::Slot37, 0},     {51, &IIMProbe5::Slot51, 0},
        {52, &IIMProbe5::Slot52, 0},      {53, &IIMProbe5::Slot53, 0},     {62, &IIMProbe5::Slot62, 0},
        {33, &IIMProbe5::Slot33, 0xFFFF}, {34, &IIMProbe5::Slot34, 0xFFFF}, {54, &IIMProbe5::Slot54, 0xFFFF},
        {64, &IIMProbe5::Slot64, 0xFFFF}, {10, &IIMProbe5::Slot10, 0},     {17, &IIMProbe5::Slot17, 0},
        {15, &IIMProbe5::GetProbingModeCount, 3},
    };
    using Long = HRESULT (IIMProbe5::*)(ULONG*);
    const struct {
        std::size_t slot;
        Long member;
        ULONG value;
        HRESULT result;
    } longs[] = {
        {12, &IIMProbe5::Slot12, 1, S_OK},
        {59, &IIMProbe5::Slot59, 1, S_OK},
        {11, &IIMProbe5::Slot11, 0, 1},
        {5, &IIMProbe5::GetCompensationMethod, 1, S_OK},
        {58, &IIMProbe5::GetDeviceStatus, 2, S_OK},  // not connected: not ready
    };
    using None = HRESULT (IIMProbe5::*)();
    const struct {
        std::size_t slot;
        None member;
        HRESULT result;
    } plain[] = {
        {20, &IIMProbe5::Slot20, S_OK},      {27, &IIMProbe5::Slot27, S_OK},
        {28, &IIMProbe5::Slot28, S_OK},      {21, &IIMProbe5::Slot21, E_NOTIMPL},
        {22, &IIMProbe5::Slot22, E_NOTIMPL}, {23, &IIMProbe5::Slot23, E_NOTIMPL},
        {24, &IIMProbe5::Slot24, E_NOTIMPL}, {25, &IIMProbe5::Slot25, E_NOTIMPL},
        {26, &IIMProbe5::Slot26, E_NOTIMPL}, {31, &IIMProbe5::Slot31, E_NOTIMPL},
        {32, &IIMProbe5::Slot32, E_NOTIMPL}, {42, &IIMProbe5::Slot42, E_NOTIMPL},
        {43, &IIMProbe5::Slot43, E_NOTIMPL}, {44, &IIMProbe5::Slot44, E_NOTIMPL},
        {45, &IIMProbe5::Slot45, E_NOTIMPL}, {46, &IIMProbe5::Slot46, E_NOTIMPL},
        {47, &IIMProbe5::Slot47, E_NOTIMPL}, {48, &IIMProbe5::Slot48, E_NOTIMPL},
        {49, &IIMProbe5::Slot49, E_NOTIMPL}, {55, &IIMProbe5::Slot55, E_NOTIMPL},
        {56, &IIMProbe5::Slot56, E_NOTIMPL}, {57, &IIMProbe5::Slot57, E_NOTIMPL},
        {60, &IIMProbe5::Slot60, E_NOTIMPL}, {61, &IIMProbe5::Slot61, E_NOTIMPL},
        {63, &IIMProbe5::Slot63, E_NOTIMPL}, {70, &IIMProbe5::Slot70, E_NOTIMPL},
        {76, &IIMProbe5::Slot76, E_NOTIMPL},
    };
    host.run([&] {
        for (const auto& c : words) {
            EXPECT_EQ(c.slot, slotOf(c.member));
            WORD v = 7;
            EXPECT_EQ(S_OK, (probe->*c.member)(&v)) << c.slot;
            EXPECT_EQ(c.value, v) << c.slot;
            EXPECT_EQ(1, (probe->*c.member)(nullptr)) << c.slot;
        }
        for (const auto& c : longs) {
            EXPECT_EQ(c.slot, slotOf(c.member));
            ULONG v = 7;
            EXPECT_EQ(c.result, (probe->*c.member)(&v)) << c.slot;
            EXPECT_EQ(c.value, v) << c.slot;
            EXPECT_EQ(1, (probe->*c.member)(nullptr)) << c.slot;
        }
        for (const auto& c : plain) {
            EXPECT_EQ(c.slot, slotOf(c.member));
            EXPECT_EQ(c.result, (probe->*c.member)()) << c.slot;
        }
    });
}

TEST_F(Plugin, EveryOtherGetterGivesOneForAMissingOut)
{
    host.run([&] {
        const std::pair<std::size_t, std::function<HRESULT()>> getters[] = {
            {8, [&] { return probe->GetDeviceName(nullptr); }},
            {9, [&] { return probe->GetProbeDiameter(nullptr); }},
            {13, [&] { return probe->GetProbingMode(nullptr); }},
            {16, [&] { return probe->GetProbingModeName(1, nullptr); }},
            {29, [&] { return probe->GetUseProbeAsMouse(nullptr); }},
            {38, [&] { return probe->GetContinuousDistance(nullptr); }},
            {40, [&] { return probe->GetContinuousTimeDelay(nullptr); }},
            {66, [&] { return probe->GetAutomaticTriggerDistance(nullptr); }},
            {68, [&] { return probe->GetUseAutomaticTrigger(nullptr); }},
            {71, [&] { return probe->GetMeasAutoTriggerDelay(nullptr); }},
            {73, [&] { return probe->GetMeasAutoTriggerTolerance(nullptr); }},
            {75, [&] { return probe->Slot75(0, nullptr); }},
            {77, [&] { return probe->GetUseMeasAutoTrigger(nullptr); }},
            {103, [&] { return plugin->GetName(nullptr); }},
            {104, [&] {
                 ULONG a = 0;
                 return plugin->GetVersion(&a, nullptr, &a);
             }},
        };
        for (const auto& [slot, call] : getters) EXPECT_EQ(1, call()) << slot;
        EXPECT_EQ(8u, slotOf(&IIMProbe5::GetDeviceName));
        EXPECT_EQ(50u, slotOf(&IIMProbe5::EndProbing));
        EXPECT_EQ(58u, slotOf(&IIMProbe5::GetDeviceStatus));
        EXPECT_EQ(78u, slotOf(&IIMProbe5::SetUseMeasAutoTrigger));
        EXPECT_EQ(5u, slotOf(&IIMPlugin::Load));
    });
}

TEST_F(Plugin, TextsIndicesAndLengthsInHostUnits)
{
    LONG loaded = 0;
    ASSERT_EQ(S_OK, load(&loaded));
    host.run([&] {
        // Texts: the old one is freed, a copy given.
        BSTR text = SysAllocString(u"old");
        EXPECT_EQ(S_OK, plugin->GetName(&text));
        EXPECT_EQ("TolvaneTrovix Plugin", com::fromBstr(text));
        EXPECT_EQ(S_OK, probe->GetDeviceName(&text));
        EXPECT_EQ("Tolvane Trovix", com::fromBstr(text));
        const std::pair<short, const char*> modes[] = {
            {-1, "Single"}, {0, "Single"}, {1, "Continuous Time"}, {2, "Continuous Distance"}, {5, "Continuous Distance"}};
        for (const auto& [index, name] : modes) {
            EXPECT_EQ(S_OK, probe->GetProbingModeName(index, &text));
            EXPECT_EQ(name, com::fromBstr(text)) << index;
        }
        SysFreeString(text);
        ULONG major = 9, minor = 9, build = 9;
        EXPECT_EQ(S_OK, plugin->GetVersion(&major, &minor, &build));
        EXPECT_EQ(1u, major);
        EXPECT_EQ(0u, minor + build);

        // Slot 75: 0, 1, 2 give 1, 2, 3; any other index leaves the out alone.
        for (WORD i = 0; i < 3; ++i) {
            ULONG v = 0;
            EXPECT_EQ(S_OK, probe->Slot75(i, &v));
            EXPECT_EQ(i + 1u, v);
        }
        ULONG untouched = 42;
        EXPECT_EQ(1, probe->Slot75(3, &untouched));
        EXPECT_EQ(42u, untouched);

        // Lengths from the host are divided by the factor.
        IIMUnitsUser* units = nullptr;
        ASSERT_EQ(S_OK, plugin->QueryInterface(IID_IIMUnitsUser, reinterpret_cast<void**>(&units)));
        EXPECT_EQ(S_OK, units->SetUnitsScalingFactor(0.1));
        EXPECT_EQ(1, units->SetUnitsScalingFactor(0.0));
        units->Release();
        EXPECT_EQ(S_OK, probe->SetContinuousDistance(2.5));
        EXPECT_DOUBLE_EQ(25.0, storedDouble("CONTINUOUS_DISTANCE_DIST_MM"));
        EXPECT_DOUBLE_EQ(2.5, driver.DistanceThreshold());
        double d = 0;
        EXPECT_EQ(S_OK, probe->GetContinuousDistance(&d));
        EXPECT_DOUBLE_EQ(2.5, d);
        EXPECT_EQ(S_OK, probe->SetAutomaticTriggerDistance(0.5));
        EXPECT_DOUBLE_EQ(5.0, storedDouble("AUTOMATIC_TRIGGER_DISTANCE_MM"));
        EXPECT_EQ(S_OK, probe->SetMeasAutoTriggerTolerance(0.2));
        EXPECT_DOUBLE_EQ(2.0, storedDouble("MEAS_AUTO_TRIGGER_TOLERANCE_MM"));
        EXPECT_EQ(S_OK, probe->SetContinuousTimeDelay(250));
        EXPECT_EQ(250, storedInt("CONTINUOUS_TIME_DELAY_MS"));
        EXPECT_EQ(250u, driver.PointInterval());

        // The host counts compensation methods from 1.
        EXPECT_EQ(S_OK, probe->SetCompensationMethod(1));
        EXPECT_EQ(0, storedInt("COMPENSATION_METHOD"));
        EXPECT_EQ(S_OK, probe->SetCompensationMethod(2));
        EXPECT_EQ(1, storedInt("COMPENSATION_METHOD"));
        ULONG method = 0;
        EXPECT_EQ(S_OK, probe->GetCompensationMethod(&method));
        EXPECT_EQ(2u, method);

        // Booleans.
        EXPECT_EQ(S_OK, probe->SetUseMeasAutoTrigger(VARIANT_TRUE));
        EXPECT_EQ(1, storedInt("USE_MEAS_AUTO_TRIGGER"));
        VARIANT_BOOL on = VARIANT_FALSE;
        EXPECT_EQ(S_OK, probe->GetUseMeasAutoTrigger(&on));
        EXPECT_EQ(VARIANT_TRUE, on);
        EXPECT_EQ(S_OK, probe->SetUseProbeAsMouse(1));  // not VARIANT_TRUE
        EXPECT_EQ(0, storedInt("USE_PROBE_AS_MOUSE"));
    });
}

TEST_F(Plugin, EndOfProbingAddsThePendingPositionOnlyWhenAskedAndCompensating)
{
    LONG loaded = 0;
    ASSERT_EQ(S_OK, load(&loaded));
    const CTolvaneTrovix::Point pending{{1, 2, 3, 0, 0, 1}};
    // The pending position becomes the last point only when asked for with a
    // compensation method (adding it as a recorded point is refused by the
    // driver while a probing end is running).
    const struct {
        VARIANT_BOOL take;
        LONG compensation;
        bool taken;
    } cases[] = {{VARIANT_FALSE, 1, false}, {VARIANT_TRUE, 0, false}, {VARIANT_TRUE, 1, true}};
    for (const auto& c : cases) {
        store.ints[{kPluginSection, "COMPENSATION_METHOD"}] = c.compensation;
        driver.SetLastPoint(CTolvaneTrovix::Point{{0, 0, 0, 0, 0, 0}});
        driver.SetPendingPosition(pending);
        host.run([&] { probe->EndProbing(c.take); });
        EXPECT_EQ(c.taken ? 3.0 : 0.0, driver.GetLastPoint().v[2]) << c.take << " " << c.compensation;
        ULONG n = 0;
        driver.FlushProbedPoints(n);
    }
}

TEST(PluginRegistration, WritesTheClassProgIdsAndTypeLibraryAndRemovesThemButTheClsidKey)
{
    testsupport::TempRegistryStore registry;
    // The library embedded in this test program, registered as its file.
    static int here;
    const com::EmbeddedTypeLib embedded(&here, 1, tvp::typeLibrary());
    Dl_info self{};
    ASSERT_NE(0, dladdr(&here, &self));
    char real[PATH_MAX];
    ASSERT_NE(nullptr, realpath(self.dli_fname, real));
    const std::string module = real;
    const std::string folder = module.substr(0, module.rfind('/'));
    ASSERT_EQ(S_OK, tvp::registerServer(module));

    const std::string clsid = "{F72F7C11-175A-4F8B-B29F-6C4564C7ADE2}";
    const std::string libid = "{4EE80968-06A6-4160-B448-0950A56A628F}";
    const std::string cls = "CLSID\\" + clsid;
    const std::string itf = "Interface\\{3FFFAAD1-E976-4B2E-9B5C-6E26A3425504}";
    const struct {
        std::string path, name, text;
    } values[] = {
        {"TolvaneTrovix.TolvaneTrovixPlugin.1", "", "TolvaneTrovixPlugin Class"},
        {"TolvaneTrovix.TolvaneTrovixPlugin.1\\CLSID", "", clsid},
        {"TolvaneTrovix.TolvaneTrovixPlugin", "", "TolvaneTrovixPlugin Class"},
        {"TolvaneTrovix.TolvaneTrovixPlugin\\CLSID", "", clsid},
        {"TolvaneTrovix.TolvaneTrovixPlugin\\CurVer", "", "TolvaneTrovix.TolvaneTrovixPlugin.1"},
        {cls, "", "TolvaneTrovixPlugin Class"},
        {cls + "\\ProgID", "", "TolvaneTrovix.TolvaneTrovixPlugin.1"},
        {cls + "\\VersionIndependentProgID", "", "TolvaneTrovix.TolvaneTrovixPlugin"},
        {cls + "\\InprocServer32", "", module},
        {cls + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {cls + "\\TypeLib", "", libid},
        {"TypeLib\\" + libid + "\\1.0", "", "TolvaneTrovix 1.0 Type Library"},
        {"TypeLib\\" + libid + "\\1.0\\0\\win64", "", module},
        {"TypeLib\\" + libid + "\\1.0\\FLAGS", "", "0"},
        {"TypeLib\\" + libid + "\\1.0\\HELPDIR", "", folder},
        {itf, "", "ITolvaneTrovixPlugin"},
        {itf + "\\ProxyStubClsid32", "", "{00020424-0000-0000-C000-000000000046}"},
        {itf + "\\TypeLib", "", libid},
        {itf + "\\TypeLib", "Version", "1.0"},
    };
    for (const auto& v : values) {
        std::string text;
        EXPECT_TRUE(com::detail::readClassValue(v.path, v.name, text)) << v.path;
        EXPECT_EQ(v.text, text) << v.path;
    }
    EXPECT_TRUE(com::detail::classKeyExists(cls + "\\Programmable"));
    // Those keys and no other.
    std::set<std::string> keys{"CLSID", "Interface", "TypeLib", "TypeLib\\" + libid,
                               "TypeLib\\" + libid + "\\1.0\\0", cls + "\\Programmable"};
    for (const auto& v : values)
        keys.insert(v.name.empty() ? v.path + "=" + v.text : v.path + "@" + v.name + "=" + v.text);
    keys.erase(itf + "\\TypeLib@Version=1.0");  // the tree lists ThreadingModel values only
    EXPECT_EQ(keys, testsupport::classesRootTree());
    CLSID id;
    ASSERT_EQ(S_OK, CLSIDFromProgID(u"TolvaneTrovix.TolvaneTrovixPlugin", &id));
    EXPECT_EQ(CLSID_TolvaneTrovixPlugin, id);
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"TolvaneTrovix.Nothing", &id));

    // The registered library describes the class and its interfaces.
    ITypeLib* lib = nullptr;
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_TolvaneTrovixLib, 1, 0, 0, &lib));
    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(CLSID_TolvaneTrovixPlugin, &info));
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
    EXPECT_EQ(TKIND_COCLASS, attr->typekind);
    EXPECT_EQ(4, attr->cImplTypes);
    info->ReleaseTypeAttr(attr);
    int flags = 0;
    EXPECT_EQ(S_OK, info->GetImplTypeFlags(0, &flags));
    EXPECT_EQ(IMPLTYPEFLAG_FDEFAULT, flags);
    HREFTYPE ref = 0;
    ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(0, &ref));
    ITypeInfo* first = nullptr;
    ASSERT_EQ(S_OK, info->GetRefTypeInfo(ref, &first));
    BSTR name = nullptr;
    EXPECT_EQ(S_OK, first->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
    EXPECT_EQ("ITolvaneTrovixPlugin", com::fromBstr(name));
    SysFreeString(name);
    first->Release();
    info->Release();
    lib->Release();

    // A second registration replaces the class's key whole.
    ASSERT_EQ(S_OK, com::detail::setClassValue(cls + "\\ProgID", "", "Changed"));
    ASSERT_EQ(S_OK, com::detail::createClassKey(cls + "\\ProgID\\Stale", nullptr));
    ASSERT_EQ(S_OK, tvp::registerServer(module));
    std::string text;
    EXPECT_TRUE(com::detail::readClassValue(cls + "\\ProgID", "", text));
    EXPECT_EQ("TolvaneTrovix.TolvaneTrovixPlugin.1", text);
    EXPECT_FALSE(com::detail::classKeyExists(cls + "\\ProgID\\Stale"));

    ASSERT_EQ(S_OK, tvp::unregisterServer());
    for (const char* gone : {"TolvaneTrovix.TolvaneTrovixPlugin.1", "TolvaneTrovix.TolvaneTrovixPlugin",
                             "Interface\\{3FFFAAD1-E976-4B2E-9B5C-6E26A3425504}"})
        EXPECT_FALSE(com::detail::classKeyExists(gone)) << gone;
    EXPECT_FALSE(com::detail::classKeyExists(cls));
    EXPECT_FALSE(com::detail::classKeyExists("TypeLib\\" + libid));
    EXPECT_TRUE(com::detail::classKeyExists("CLSID"));
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(LIBID_TolvaneTrovixLib, 1, 0, 0, &lib));
    StaThread host;
    host.run([] {
        void* p = nullptr;
        EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_TolvaneTrovixPlugin, nullptr,
                                                        CLSCTX_INPROC_SERVER, IID_IUnknown, &p));
    });
}

TEST(PluginRegistration, AStoreThatCannotBeWrittenFailsTheRegistrationAndClassObjectsAreChecked)
{
    testsupport::TempDir dir("tvp-store");
    { std::ofstream(dir / "file") << "x"; }
    win::setRegistryStoreRoot(dir / "file/registry");
    EXPECT_TRUE(FAILED(tvp::registerServer("/opt/plugins/libTolvaneTrovix.so")));
    win::setRegistryStoreRoot("");

    com::ServerModule& module = tvp::pluginModule();
    EXPECT_EQ(E_POINTER, module.getClassObject(CLSID_TolvaneTrovixPlugin, IID_IClassFactory, nullptr));
    void* p = &p;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, module.getClassObject(IID_IIMPlugin, IID_IClassFactory, &p));
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(S_OK, module.getClassObject(CLSID_TolvaneTrovixPlugin, IID_IClassFactory, &p));
    EXPECT_EQ(tvp::pluginClassFactory(), p);
    static_cast<IUnknown*>(p)->Release();
}
