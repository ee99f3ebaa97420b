#pragma once

#include "clients/tolvanetrovix/HostInterfaces.h"
#include "clients/tolvanetrovix/TolvaneTrovixLib.h"

// The COM object the host creates: its plug-in, probe, settings and units
// interfaces over the process-wide driver, bridge and settings. It holds no
// state but its reference count and lives in the host's single-threaded
// apartment; it may be aggregated.
//
// Every getter answers 1 and writes nothing when its out argument is missing.
//
// IDispatch answers from the registered type library.
class CTolvaneTrovixPlugin : public com::ObjectRoot,
                             public com::DispatchImpl<ITolvaneTrovixPlugin, &tvp::pluginTypeInfo>,
                             public IIMPlugin,
                             public IIMProbe5,
                             public IIMSettings,
                             public IIMUnitsUser {
public:
    // IUnknown = the primary interface, IDispatch on it, one pointer for
    // the five probe ids.
    HRESULT internalQueryInterface(REFIID riid, void** ppv);

    // IIMPlugin
    HRESULT GetName(BSTR* name) override;
    HRESULT GetVersion(ULONG* major, ULONG* minor, ULONG* build) override;
    HRESULT Load(IUnknown* host, LONG* loaded) override;
    HRESULT Unload() override;

    // The IIMProbe chain
    HRESULT Slot3(WORD* value) override;
    HRESULT Slot4(WORD* value) override;
    HRESULT GetCompensationMethod(ULONG* method) override;
    HRESULT Disconnect(ULONG* done) override;
    HRESULT Connect(IUnknown* feedback, ULONG* done) override;
    HRESULT GetDeviceName(BSTR* name) override;
    HRESULT GetProbeDiameter(double* diameter) override;
    HRESULT Slot10(WORD* value) override;
    HRESULT Slot11(ULONG* value) override;
    HRESULT Slot12(ULONG* value) override;
    HRESULT GetProbingMode(WORD* mode) override;
    HRESULT SetProbingMode(short mode) override;
    HRESULT GetProbingModeCount(WORD* count) override;
    HRESULT GetProbingModeName(short index, BSTR* name) override;
    HRESULT Slot17(WORD* value) override;
    HRESULT EndProbingTakingPoint() override;
    HRESULT StartProbing(IUnknown* receiver, VARIANT_BOOL flag) override;
    HRESULT Slot20() override { return S_OK; }
    HRESULT Slot21() override { return E_NOTIMPL; }
    HRESULT Slot22() override { return E_NOTIMPL; }
    HRESULT Slot23() override { return E_NOTIMPL; }
    HRESULT Slot24() override { return E_NOTIMPL; }
    HRESULT Slot25() override { return E_NOTIMPL; }
    HRESULT Slot26() override { return E_NOTIMPL; }
    HRESULT Slot27() override { return S_OK; }
    HRESULT Slot28() override { return S_OK; }
    HRESULT GetUseProbeAsMouse(VARIANT_BOOL* on) override;
    HRESULT SetUseProbeAsMouse(VARIANT_BOOL on) override;
    HRESULT Slot31() override { return E_NOTIMPL; }
    HRESULT Slot32() override { return E_NOTIMPL; }
    HRESULT Slot33(WORD* value) override;
    HRESULT Slot34(WORD* value) override;
    HRESULT Slot35(WORD* value) override;
    HRESULT Slot36(WORD* value) override;
    HRESULT Slot37(WORD* value) override;
    HRESULT GetContinuousDistance(double* distance) override;
    HRESULT SetContinuousDistance(double distance) override;
    HRESULT GetContinuousTimeDelay(ULONG* ms) override;
    HRESULT SetContinuousTimeDelay(ULONG ms) override;
    HRESULT Slot42() override { return E_NOTIMPL; }
    HRESULT Slot43() override { return E_NOTIMPL; }
    HRESULT Slot44() override { return E_NOTIMPL; }
    HRESULT Slot45() override { return E_NOTIMPL; }
    HRESULT Slot46() override { return E_NOTIMPL; }
    HRESULT Slot47() override { return E_NOTIMPL; }
    HRESULT Slot48() override { return E_NOTIMPL; }
    HRESULT Slot49() override { return E_NOTIMPL; }
    HRESULT EndProbing(VARIANT_BOOL takePoint) override;
    HRESULT Slot51(WORD* value) override;
    HRESULT Slot52(WORD* value) override;
    HRESULT Slot53(WORD* value) override;
    HRESULT Slot54(WORD* value) override;
    HRESULT Slot55() override { return E_NOTIMPL; }
    HRESULT Slot56() override { return E_NOTIMPL; }
    HRESULT Slot57() override { return E_NOTIMPL; }
    HRESULT GetDeviceStatus(ULONG* status) override;
    HRESULT Slot59(ULONG* value) override;
    HRESULT Slot60() override { return E_NOTIMPL; }
    HRESULT Slot61() override { return E_NOTIMPL; }
    HRESULT Slot62(WORD* value) override;
    HRESULT Slot63() override { return E_NOTIMPL; }
    HRESULT Slot64(WORD* value) override;
    HRESULT SetCompensationMethod(LONG method) override;
    HRESULT GetAutomaticTriggerDistance(double* distance) override;
    HRESULT SetAutomaticTriggerDistance(double distance) override;
    HRESULT GetUseAutomaticTrigger(VARIANT_BOOL* on) override;
    HRESULT SetUseAutomaticTrigger(VARIANT_BOOL on) override;
    HRESULT Slot70() override { return E_NOTIMPL; }
    HRESULT GetMeasAutoTriggerDelay(ULONG* ms) override;
    HRESULT SetMeasAutoTriggerDelay(ULONG ms) override;
    HRESULT GetMeasAutoTriggerTolerance(double* tolerance) override;
    HRESULT SetMeasAutoTriggerTolerance(double tolerance) override;
    HRESULT Slot75(WORD index, ULONG* value) override;
    HRESULT Slot76() override { return E_NOTIMPL; }
    HRESULT GetUseMeasAutoTrigger(VARIANT_BOOL* on) override;
    HRESULT SetUseMeasAutoTrigger(VARIANT_BOOL on) override;

    // IIMSettings
    HRESULT GetDoubleSettingCount(ULONG* count) override;
    HRESULT GetDoubleSetting(LONG index, BSTR* key, double* defaultValue, VARIANT_BOOL* flag1,
                             VARIANT_BOOL* flag2, VARIANT_BOOL* flag3) override;
    HRESULT GetIntSettingCount(ULONG* count) override;
    HRESULT GetIntSetting(LONG index, BSTR* key, ULONG* defaultValue, VARIANT_BOOL* flag1,
                          VARIANT_BOOL* flag2, VARIANT_BOOL* flag3) override;
    HRESULT GetStringSettingCount(ULONG* count) override;
    HRESULT GetStringSetting(LONG index, BSTR* key, BSTR* defaultValue, VARIANT_BOOL* flag1,
                             VARIANT_BOOL* flag2, VARIANT_BOOL* flag3) override;

    // IIMUnitsUser
    HRESULT SetUnitsScalingFactor(double factor) override;

};

namespace tvp {

// The class object of the plug-in's class, without a reference (the
// module's class table holds it).
IClassFactory* pluginClassFactory();

}  // namespace tvp
