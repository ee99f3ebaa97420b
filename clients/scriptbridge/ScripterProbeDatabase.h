#pragma once

#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/ConnectorChild.h"
#include "platform/com/ConnectionPoint.h"

namespace scriptbridge {

class CScriptEngineHost;

// The probe database of an older script, a member of its engine: its AddRef
// and Release are the engine's. One generic spherical probe whose number,
// diameter and head angles the script reports; the host's request to edit
// the database asks the script ("Scripter_OpenProbeSelectionDialogBox",
// "Scripter_SelectProbe") or, without those functions, the operator.
// Interfaces: ISimpleProbeDatabase with IDispatch (the framework's library),
// IConnectionPointContainer (one point, _ISimpleProbeDatabaseEvents) and
// the framework's IConnectorChild.
class CScripterProbeDatabase final
    : public com::DispatchImpl<ISimpleProbeDatabase, &CMMDriverLib::probeDatabaseTypeInfo>,
      public IConnectionPointContainer {
public:
    // Number -3 (none selected yet), diameter and angles 0.
    CScripterProbeDatabase(IUnknown& owner, CScriptEngineHost& host);

    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override { return _owner.AddRef(); }
    ULONG Release() override { return _owner.Release(); }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // "GENERIC, Diameter %.4f mm".
    HRESULT get_ActiveSensorName(BSTR* pVal) override;
    // RIGIDPROBE_SPHERE on an articulated arm (the status's CMM type), else
    // TRIGGERPROBE_SPHERE.
    HRESULT get_ActiveSensorType(_PROBESENSORTYPE* pVal) override;
    // The probe selection: the script's dialog function, else the "Probe
    // Selection" dialog (from 1 when no probe is selected); an unchanged
    // number is S_FALSE. Then the script's selection function, else a
    // message box asking the operator to change the probe (OK accepts). S_OK
    // with the new number once accepted, S_FALSE otherwise; a value the
    // script left that does not convert ends it with the conversion's code,
    // nothing changed.
    HRESULT EditDatabase() override;
    HRESULT CalibrateActiveSensor() override { return E_NOTIMPL; }
    // Diameter, angles A and B (VT_R8) and calibration state (always true);
    // E_FAIL, the value untouched, for any other property.
    HRESULT get_Property(_SENSORPROPERTY prop, VARIANT* pVal) override;
    HRESULT Compensate(VARIANT*) override { return S_OK; }
    HRESULT Uncompensate(VARIANT*) override { return S_OK; }
    HRESULT Save(VARIANT) override { return E_NOTIMPL; }
    HRESULT Load(VARIANT) override { return E_NOTIMPL; }
    // The engine's protocol (counted); E_FAIL without one.
    HRESULT get_Protocol(ICMMProtocol** pVal) override;
    HRESULT ActivateSensor(BSTR, LONG, _ACTIVATESENSORRESULT* pResult) override;
    HRESULT ReconcileSensor(BSTR*, LONG) override { return E_NOTIMPL; }
    HRESULT EditSensor(BSTR*, LONG) override { return E_NOTIMPL; }
    HRESULT get_SensorProperty(BSTR, _SENSORPROPERTY, VARIANT* pVal) override;

    // ProbeTipChanged (null, null) to each advised sink in turn.
    void fireTipChanged();

    double diameter() const { return _diameter; }
    void setDiameter(double diameter) { _diameter = diameter; }
    double angleA() const { return _angleA; }
    double angleB() const { return _angleB; }
    void setAngles(double a, double b)
    {
        _angleA = a;
        _angleB = b;
    }
    LONG probeNumber() const { return _probeNumber; }
    void setProbeNumber(LONG number) { _probeNumber = number; }
    win::DWORD ownerThread() const { return _link.ownerThread(); }
    CMMDriverLib::CConnectorChild& connectorChild() { return _link; }
    com::ConnectionPoint& events() { return _events; }

private:
    // The number the operator or the script chose; S_FALSE when the dialog
    // was left.
    HRESULT chooseNumber(LONG& chosen);
    // Whether the CMM now carries probe `chosen`.
    HRESULT confirmNumber(LONG chosen, bool& accepted);

    IUnknown& _owner;
    CScriptEngineHost& _host;
    com::ConnectionPoint _events;
    // The creating thread and the framework's parent connector.
    CMMDriverLib::CConnectorChild _link;
    double _diameter = 0;
    double _angleA = 0;
    double _angleB = 0;
    LONG _probeNumber = -3;
};

}  // namespace scriptbridge
