#pragma once

#include <string>

#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/ConnectorChild.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/win/WinTypes.h"

namespace scriptbridge {

class CScriptEngineHost;

// The version-3 script's own probe database, a member of its engine: its
// AddRef and Release are the engine's. One "active sensor", described by
// what the script set: name (UTF-8), diameter (mm) and sensor type.
// Interfaces: ISimpleProbeDatabase with IDispatch (the framework's
// library), IConnectionPointContainer (one point, for
// _ISimpleProbeDatabaseEvents) and the framework's IConnectorChild. Called
// on the engine's thread.
class CScriptProbeDatabase final
    : public com::DispatchImpl<ISimpleProbeDatabase, &CMMDriverLib::probeDatabaseTypeInfo>,
      public IConnectionPointContainer {
public:
    // Not used, name "", diameter -1.0, type RIGIDPROBE_SPHERE, no sinks.
    CScriptProbeDatabase(IUnknown& owner, CScriptEngineHost& host);

    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override { return _owner.AddRef(); }
    ULONG Release() override { return _owner.Release(); }

    // The name followed by " ( %.3f mm )" with the diameter.
    HRESULT get_ActiveSensorName(BSTR* pVal) override;
    HRESULT get_ActiveSensorType(_PROBESENSORTYPE* pVal) override;
    // The script's "Protocol_EditProbeDatabase"; the call's code.
    HRESULT EditDatabase() override;
    HRESULT CalibrateActiveSensor() override { return S_OK; }
    // sp_DIAMETER: the diameter (VT_R8); sp_CALIBRATIONSTATE: true
    // (VT_BOOL); any other: E_FAIL, the caller's value untouched.
    HRESULT get_Property(_SENSORPROPERTY property, VARIANT* pVal) override;
    HRESULT Compensate(VARIANT*) override { return S_OK; }
    HRESULT Uncompensate(VARIANT*) override { return S_OK; }
    HRESULT Save(VARIANT) override { return S_OK; }
    HRESULT Load(VARIANT) override { return S_OK; }
    // The engine's protocol (null without one), S_OK.
    HRESULT get_Protocol(ICMMProtocol** pVal) override;
    // asr_OK for any sensor.
    HRESULT ActivateSensor(BSTR vCard, LONG parentWindow, _ACTIVATESENSORRESULT* pResult) override;
    HRESULT ReconcileSensor(BSTR*, LONG) override { return S_OK; }
    HRESULT EditSensor(BSTR*, LONG) override { return S_OK; }
    HRESULT get_SensorProperty(BSTR, _SENSORPROPERTY, VARIANT*) override { return S_OK; }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // What the engine's members read and set. Setting the name always fires
    // ProbeTipChanged (null, null), the diameter and the type only when
    // they change.
    VARIANT_BOOL useCustom() const { return _useCustom ? VARIANT_TRUE : VARIANT_FALSE; }
    void setUseCustom(VARIANT_BOOL use) { _useCustom = use; }
    const std::string& name() const { return _name; }
    void setName(const std::string& name);
    double diameter() const { return _diameter; }
    void setDiameter(double diameter);
    LONG type() const { return _type; }
    void setType(LONG type);
    win::DWORD ownerThread() const { return _link.ownerThread(); }
    CMMDriverLib::CConnectorChild& connectorChild() { return _link; }

private:
    void fireProbeTipChanged();

    IUnknown& _owner;
    CScriptEngineHost& _host;
    LONG _useCustom = 0;
    std::string _name;
    double _diameter = -1.0;
    LONG _type = RIGIDPROBE_SPHERE;
    com::ConnectionPoint _events;
    // The creating thread and the framework's parent connector.
    CMMDriverLib::CConnectorChild _link;
};

}  // namespace scriptbridge
