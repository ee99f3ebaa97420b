#include "clients/tolvanetrovix/CTolvaneTrovixPlugin.h"

#include "clients/tolvanetrovix/CTolvaneTrovix.h"
#include "clients/tolvanetrovix/DriverInternals.h"
#include "clients/tolvanetrovix/TolvaneTrovixSettings.h"

namespace {

constexpr HRESULT kFailed = 1;  // the plug-in's plain failure

CTolvaneTrovixSettings& settings() { return CTolvaneTrovixSettings::instance(); }
CTolvaneTrovix& driver() { return CTolvaneTrovix::Instance(); }
double factor() { return settings().HostUnitsScalingFactorGet(); }

// Frees what `out` holds and gives it a copy of `text`.
HRESULT giveText(BSTR* out, const char* text)
{
    if (!out) return kFailed;
    SysFreeString(*out);
    *out = com::toBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

template <class T, class V>
HRESULT give(T* out, V value)
{
    if (!out) return kFailed;
    *out = static_cast<T>(value);
    return S_OK;
}

HRESULT giveBool(VARIANT_BOOL* out, bool value) { return give(out, value ? VARIANT_TRUE : VARIANT_FALSE); }
HRESULT variantFalse(WORD* out) { return give(out, 0); }
HRESULT variantTrue(WORD* out) { return give(out, 0xFFFF); }

}  // namespace

HRESULT CTolvaneTrovixPlugin::internalQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IUnknown || riid == IID_ITolvaneTrovixPlugin || riid == IID_IDispatch)
        return answer(static_cast<ITolvaneTrovixPlugin*>(this), ppv);
    if (riid == IID_IIMPlugin) return answer(static_cast<IIMPlugin*>(this), ppv);
    if (riid == IID_IIMProbe || riid == IID_IIMProbe2 || riid == IID_IIMProbe3 ||
        riid == IID_IIMProbe4 || riid == IID_IIMProbe5)
        return answer(static_cast<IIMProbe5*>(this), ppv);
    if (riid == IID_IIMSettings) return answer(static_cast<IIMSettings*>(this), ppv);
    if (riid == IID_IIMUnitsUser) return answer(static_cast<IIMUnitsUser*>(this), ppv);
    return E_NOINTERFACE;
}

// IIMPlugin

HRESULT CTolvaneTrovixPlugin::GetName(BSTR* name) { return giveText(name, "TolvaneTrovix Plugin"); }

HRESULT CTolvaneTrovixPlugin::GetVersion(ULONG* major, ULONG* minor, ULONG* build)
{
    if (!major || !minor || !build) return kFailed;
    *major = 1;
    *minor = 0;
    *build = 0;
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::Load(IUnknown* host, LONG* loaded)
{
    TVP_TRACE("CTolvaneTrovixPlugin::Load");
    if (!host || !loaded) return kFailed;
    *loaded = 0;
    HostApplication* application = nullptr;
    if (SUCCEEDED(host->QueryInterface(IID_HostApplication, reinterpret_cast<void**>(&application))) &&
        application) {
        *loaded = 1;
        HostApplicationServices* services = nullptr;
        if (SUCCEEDED(application->GetServices(&services)) && services) {
            HostCommandCenter* centre = nullptr;
            if (SUCCEEDED(services->GetCommandCenter(&centre)) && centre) {
                driver().SetCommandCenterCookie(tvp::registerGlobal(centre, IID_HostCommandCenter));
                centre->Release();
            }
            services->Release();
        }
        application->Release();
    }
    if (*loaded != 1) return kFailed;
    driver().SetPluginSiteCookie(tvp::registerGlobal(host, IID_HostPluginSite));
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::Unload()
{
    TVP_TRACE("CTolvaneTrovixPlugin::Unload");
    ULONG done = 0;
    Disconnect(&done);
    // The cookies stay in the driver.
    if (const std::uint32_t cookie = driver().CommandCenterCookie()) tvp::revokeGlobal(cookie);
    if (const std::uint32_t cookie = driver().PluginSiteCookie()) tvp::revokeGlobal(cookie);
    return S_OK;
}

// The IIMProbe chain

HRESULT CTolvaneTrovixPlugin::Slot3(WORD* value) { return variantFalse(value); }
HRESULT CTolvaneTrovixPlugin::Slot4(WORD* value) { return variantFalse(value); }

HRESULT CTolvaneTrovixPlugin::GetCompensationMethod(ULONG* method)
{
    if (!method) return kFailed;
    *method = settings().GetCompensationMethod() != 0 ? 2 : 1;
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::Disconnect(ULONG* done)
{
    const bool ok = driver().Disconnect();
    if (done) *done = ok ? 1 : 0;
    return ok ? S_OK : kFailed;
}

HRESULT CTolvaneTrovixPlugin::Connect(IUnknown* feedback, ULONG* done)
{
    const bool ok = driver().Connect(feedback);
    if (done) *done = ok ? 1 : 0;
    return ok ? S_OK : kFailed;
}

HRESULT CTolvaneTrovixPlugin::GetDeviceName(BSTR* name) { return giveText(name, "Tolvane Trovix"); }

HRESULT CTolvaneTrovixPlugin::GetProbeDiameter(double* diameter)
{
    if (!diameter) return kFailed;
    *diameter = tvp::arm().GetProbeDiameter() * factor();
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::Slot10(WORD* value) { return give(value, 0); }

HRESULT CTolvaneTrovixPlugin::Slot11(ULONG* value)
{
    if (value) *value = 0;
    return kFailed;
}

HRESULT CTolvaneTrovixPlugin::Slot12(ULONG* value) { return give(value, 1); }

HRESULT CTolvaneTrovixPlugin::GetProbingMode(WORD* mode) { return give(mode, settings().GetProbingMode()); }

HRESULT CTolvaneTrovixPlugin::SetProbingMode(short mode)
{
    settings().SetProbingMode(mode);
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::GetProbingModeCount(WORD* count) { return give(count, 3); }

HRESULT CTolvaneTrovixPlugin::GetProbingModeName(short index, BSTR* name)
{
    static const char* const names[] = {"Single", "Continuous Time", "Continuous Distance"};
    return giveText(name, names[index < 0 ? 0 : index > 2 ? 2 : index]);
}

HRESULT CTolvaneTrovixPlugin::Slot17(WORD* value) { return give(value, 0); }

HRESULT CTolvaneTrovixPlugin::EndProbingTakingPoint() { return EndProbing(VARIANT_TRUE); }

HRESULT CTolvaneTrovixPlugin::StartProbing(IUnknown* receiver, VARIANT_BOOL flag)
{
    return driver().ProbingStart(receiver, flag == VARIANT_TRUE) ? S_OK : kFailed;
}

HRESULT CTolvaneTrovixPlugin::GetUseProbeAsMouse(VARIANT_BOOL* on)
{
    return giveBool(on, settings().GetUseProbeAsMouse());
}

HRESULT CTolvaneTrovixPlugin::SetUseProbeAsMouse(VARIANT_BOOL on)
{
    settings().SetUseProbeAsMouse(on == VARIANT_TRUE);
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::Slot33(WORD* value) { return variantTrue(value); }
HRESULT CTolvaneTrovixPlugin::Slot34(WORD* value) { return variantTrue(value); }
HRESULT CTolvaneTrovixPlugin::Slot35(WORD* value) { return variantFalse(value); }
HRESULT CTolvaneTrovixPlugin::Slot36(WORD* value) { return variantFalse(value); }
HRESULT CTolvaneTrovixPlugin::Slot37(WORD* value) { return variantFalse(value); }

HRESULT CTolvaneTrovixPlugin::GetContinuousDistance(double* distance)
{
    return give(distance, settings().GetContinuousDistanceDistMm() * factor());
}

HRESULT CTolvaneTrovixPlugin::SetContinuousDistance(double distance)
{
    settings().SetContinuousDistanceDistMm(distance / factor());
    driver().SetDistanceThreshold(distance);
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::GetContinuousTimeDelay(ULONG* ms)
{
    return give(ms, settings().GetContinuousTimeDelayMs());
}

HRESULT CTolvaneTrovixPlugin::SetContinuousTimeDelay(ULONG ms)
{
    settings().SetContinuousTimeDelayMs(static_cast<int>(ms));
    driver().SetPointInterval(ms);
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::EndProbing(VARIANT_BOOL takePoint)
{
    TVP_TRACE("CTolvaneTrovixPlugin::EndProbing " << takePoint);
    if (takePoint == VARIANT_TRUE && settings().GetCompensationMethod() != 0) {
        CTolvaneTrovix::Point point;
        driver().TakePendingPosition(point);
        driver().AddProbedPoint(point, false);
        driver().SetLastPoint(point);
    }
    return driver().ProbingEnd() ? S_OK : kFailed;
}

HRESULT CTolvaneTrovixPlugin::Slot51(WORD* value) { return variantFalse(value); }
HRESULT CTolvaneTrovixPlugin::Slot52(WORD* value) { return variantFalse(value); }
HRESULT CTolvaneTrovixPlugin::Slot53(WORD* value) { return variantFalse(value); }
HRESULT CTolvaneTrovixPlugin::Slot54(WORD* value) { return variantTrue(value); }

HRESULT CTolvaneTrovixPlugin::GetDeviceStatus(ULONG* status)
{
    return give(status, tvp::arm().GetDeviceStatus());
}

HRESULT CTolvaneTrovixPlugin::Slot59(ULONG* value) { return give(value, 1); }
HRESULT CTolvaneTrovixPlugin::Slot62(WORD* value) { return variantFalse(value); }
HRESULT CTolvaneTrovixPlugin::Slot64(WORD* value) { return variantTrue(value); }

HRESULT CTolvaneTrovixPlugin::SetCompensationMethod(LONG method)
{
    settings().SetCompensationMethod(method == 1 ? 0 : 1);
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::GetAutomaticTriggerDistance(double* distance)
{
    return give(distance, settings().GetAutomaticTriggerDistanceMm() * factor());
}

HRESULT CTolvaneTrovixPlugin::SetAutomaticTriggerDistance(double distance)
{
    settings().SetAutomaticTriggerDistanceMm(distance / factor());
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::GetUseAutomaticTrigger(VARIANT_BOOL* on)
{
    return giveBool(on, settings().GetUseAutomaticTrigger());
}

HRESULT CTolvaneTrovixPlugin::SetUseAutomaticTrigger(VARIANT_BOOL on)
{
    settings().SetUseAutomaticTrigger(on == VARIANT_TRUE);
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::GetMeasAutoTriggerDelay(ULONG* ms)
{
    return give(ms, settings().GetMeasAutoTriggerDelayMs());
}

HRESULT CTolvaneTrovixPlugin::SetMeasAutoTriggerDelay(ULONG ms)
{
    settings().SetMeasAutoTriggerDelayMs(static_cast<int>(ms));
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::GetMeasAutoTriggerTolerance(double* tolerance)
{
    return give(tolerance, settings().GetMeasAutoTriggerToleranceMm() * factor());
}

HRESULT CTolvaneTrovixPlugin::SetMeasAutoTriggerTolerance(double tolerance)
{
    settings().SetMeasAutoTriggerToleranceMm(tolerance / factor());
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::Slot75(WORD index, ULONG* value)
{
    if (!value || index > 2) return kFailed;
    *value = index + 1u;
    return S_OK;
}

HRESULT CTolvaneTrovixPlugin::GetUseMeasAutoTrigger(VARIANT_BOOL* on)
{
    return giveBool(on, settings().GetUseMeasAutoTrigger());
}

HRESULT CTolvaneTrovixPlugin::SetUseMeasAutoTrigger(VARIANT_BOOL on)
{
    settings().SetUseMeasAutoTrigger(on == VARIANT_TRUE);
    return S_OK;
}

// IIMSettings and IIMUnitsUser

HRESULT CTolvaneTrovixPlugin::GetDoubleSettingCount(ULONG* count)
{
    return tvp::PluginSettingsMembers::GetDoubleSettingCount(count);
}
HRESULT CTolvaneTrovixPlugin::GetDoubleSetting(LONG index, BSTR* key, double* defaultValue,
                                               VARIANT_BOOL* flag1, VARIANT_BOOL* flag2,
                                               VARIANT_BOOL* flag3)
{
    return tvp::PluginSettingsMembers::GetDoubleSetting(index, key, defaultValue, flag1, flag2, flag3);
}
HRESULT CTolvaneTrovixPlugin::GetIntSettingCount(ULONG* count)
{
    return tvp::PluginSettingsMembers::GetIntSettingCount(count);
}
HRESULT CTolvaneTrovixPlugin::GetIntSetting(LONG index, BSTR* key, ULONG* defaultValue,
                                            VARIANT_BOOL* flag1, VARIANT_BOOL* flag2,
                                            VARIANT_BOOL* flag3)
{
    return tvp::PluginSettingsMembers::GetIntSetting(index, key, defaultValue, flag1, flag2, flag3);
}
HRESULT CTolvaneTrovixPlugin::GetStringSettingCount(ULONG* count)
{
    return tvp::PluginSettingsMembers::GetStringSettingCount(count);
}
HRESULT CTolvaneTrovixPlugin::GetStringSetting(LONG index, BSTR* key, BSTR* defaultValue,
                                               VARIANT_BOOL* flag1, VARIANT_BOOL* flag2,
                                               VARIANT_BOOL* flag3)
{
    return tvp::PluginSettingsMembers::GetStringSetting(index, key, defaultValue, flag1, flag2, flag3);
}

HRESULT CTolvaneTrovixPlugin::SetUnitsScalingFactor(double factor)
{
    return tvp::PluginSettingsMembers::UnitsScalingFactorSet(factor);
}

namespace tvp {

namespace {

HRESULT createPlugin(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<CTolvaneTrovixPlugin>(pluginModule().lockCount(), outer, riid, ppv);
}

}  // namespace

com::ServerModule& pluginModule()
{
    static com::ServerModule module({{CLSID_TolvaneTrovixPlugin, &registryScript(), &createPlugin}});
    return module;
}

IClassFactory* pluginClassFactory()
{
    IClassFactory* factory = nullptr;
    if (SUCCEEDED(pluginModule().getClassObject(CLSID_TolvaneTrovixPlugin, IID_IClassFactory,
                                                reinterpret_cast<void**>(&factory))))
        factory->Release();
    return factory;
}

}  // namespace tvp
