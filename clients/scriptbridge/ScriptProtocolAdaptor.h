#pragma once

#include "clients/scriptbridge/ScriptEngineHost.h"

namespace scriptbridge {

// Turns the protocol's events into calls of the script that an engine runs;
// one implementation per script interface version. A plain object, made,
// used and deleted on the protocol's thread (or by the probe-head object for
// one call). Every operation answers the script call's code; a missing
// function is DISP_E_UNKNOWNNAME. `result` VARIANTs are the caller's and
// receive the script's answer.
class CScriptProtocolAdaptor : public CScriptFunctionCaller {
public:
    explicit CScriptProtocolAdaptor(_IScriptEngine* engine) : CScriptFunctionCaller(engine) {}
    ~CScriptProtocolAdaptor() override;

    virtual HRESULT OnCMMParameterChanged(ICMMParameter* parameter) = 0;
    // `newValue` goes as a copy, `answer` by reference for the script to set.
    virtual HRESULT OnCMMParameterChangeRequested(ICMMParameter* parameter, const VARIANT& newValue,
                                                  VARIANT* answer) = 0;
    virtual HRESULT OnStartTransaction() = 0;
    virtual HRESULT OnStopTransaction() = 0;
    virtual HRESULT UpdateCurrentPosition() = 0;
    // `answer` starts as the caller set it; it is changed only when the
    // script's answer is known.
    virtual HRESULT DoConnection(BOOL* answer) = 0;
    virtual HRESULT DoDisconnection() = 0;
    virtual HRESULT Home(VARIANT* result) = 0;
    virtual HRESULT RapidMoveTo(double x, double y, double z, VARIANT* result) = 0;
    virtual HRESULT MeasureTo(double x, double y, double z, double i, double j, double k, VARIANT* result) = 0;
    virtual HRESULT SafeMoveTo(double x, double y, double z, VARIANT* result) = 0;
    virtual HRESULT TouchPoint(double x, double y, double z, VARIANT* result) = 0;
    // `coordinates` holds `count` doubles: X1, Y1, Z1, X2, ...
    virtual HRESULT MultiMoveTo(const double* coordinates, ULONG count, VARIANT* result) = 0;
    virtual HRESULT CancelCurrentCNCAction() = 0;
    virtual HRESULT ErrorMapProbeOffsetChanged(double x, double y, double z) = 0;
    virtual HRESULT SetProbeHeadAngles(double a, double b, VARIANT* result) = 0;
    virtual HRESULT CNCControllingLockChanged(BOOL locked) = 0;
    virtual HRESULT ManualModeChanged(BOOL manual) = 0;
    virtual HRESULT ShowParametersDialog(LONG parentWindow, VARIANT* result) = 0;
    virtual HRESULT GetProbeHeadAnglesAreTrusted(BOOL trustInitialValues, VARIANT* result) = 0;
};

// The protocol script's interface: the "Protocol_" functions.
class CScriptProtocolAdaptor3 final : public CScriptProtocolAdaptor {
public:
    using CScriptProtocolAdaptor::CScriptProtocolAdaptor;

    HRESULT OnCMMParameterChanged(ICMMParameter* parameter) override;
    // A copy of `newValue` that cannot be made goes as VT_ERROR with the code.
    HRESULT OnCMMParameterChangeRequested(ICMMParameter* parameter, const VARIANT& newValue,
                                          VARIANT* answer) override;
    HRESULT OnStartTransaction() override;
    HRESULT OnStopTransaction() override;
    HRESULT UpdateCurrentPosition() override;
    // A call that succeeds sets the answer to whether the script returned a
    // non-zero value (nothing refuses).
    HRESULT DoConnection(BOOL* answer) override;
    HRESULT DoDisconnection() override;
    HRESULT Home(VARIANT* result) override;
    HRESULT RapidMoveTo(double x, double y, double z, VARIANT* result) override;
    HRESULT MeasureTo(double x, double y, double z, double i, double j, double k, VARIANT* result) override;
    HRESULT SafeMoveTo(double x, double y, double z, VARIANT* result) override;
    HRESULT TouchPoint(double x, double y, double z, VARIANT* result) override;
    // One array of VARIANTs (each VT_R8); E_OUTOFMEMORY when it cannot be
    // made.
    HRESULT MultiMoveTo(const double* coordinates, ULONG count, VARIANT* result) override;
    HRESULT CancelCurrentCNCAction() override;
    HRESULT ErrorMapProbeOffsetChanged(double x, double y, double z) override;
    HRESULT SetProbeHeadAngles(double a, double b, VARIANT* result) override;
    HRESULT CNCControllingLockChanged(BOOL locked) override;
    HRESULT ManualModeChanged(BOOL manual) override;
    HRESULT ShowParametersDialog(LONG parentWindow, VARIANT* result) override;
    // The flag goes as a 16-bit integer, -1 or 0.
    HRESULT GetProbeHeadAnglesAreTrusted(BOOL trustInitialValues, VARIANT* result) override;
};

// The older script interface: a few "Scripter_On" functions; the other
// operations call nothing and answer DISP_E_UNKNOWNNAME. Moves preset their
// result to ActionOK (VT_I4 1) and drop what the script returns.
class CScriptProtocolAdaptor2 final : public CScriptProtocolAdaptor {
public:
    using CScriptProtocolAdaptor::CScriptProtocolAdaptor;

    HRESULT OnCMMParameterChanged(ICMMParameter* parameter) override;
    HRESULT OnCMMParameterChangeRequested(ICMMParameter* parameter, const VARIANT& newValue,
                                          VARIANT* answer) override;
    HRESULT OnStartTransaction() override;
    HRESULT OnStopTransaction() override;
    HRESULT UpdateCurrentPosition() override;
    // Clears the engine's ErrorRaised and calls "Scripter_OnPostConnection":
    // a failed call accepts; else the answer is whether no error was raised
    // meanwhile (a failing read counts as raised).
    HRESULT DoConnection(BOOL* answer) override;
    HRESULT DoDisconnection() override;
    HRESULT Home(VARIANT* result) override;
    HRESULT RapidMoveTo(double x, double y, double z, VARIANT* result) override;
    HRESULT MeasureTo(double x, double y, double z, double i, double j, double k, VARIANT* result) override;
    HRESULT SafeMoveTo(double x, double y, double z, VARIANT* result) override;
    HRESULT TouchPoint(double x, double y, double z, VARIANT* result) override;
    HRESULT MultiMoveTo(const double* coordinates, ULONG count, VARIANT* result) override;
    HRESULT CancelCurrentCNCAction() override;
    HRESULT ErrorMapProbeOffsetChanged(double x, double y, double z) override;
    // A, B, 0.0 and 0 (VT_I4) to "Scripter_OnSetPH9PH10ProbeAngle".
    HRESULT SetProbeHeadAngles(double a, double b, VARIANT* result) override;
    HRESULT CNCControllingLockChanged(BOOL locked) override;
    HRESULT ManualModeChanged(BOOL manual) override;
    HRESULT ShowParametersDialog(LONG parentWindow, VARIANT* result) override;
    HRESULT GetProbeHeadAnglesAreTrusted(BOOL trustInitialValues, VARIANT* result) override;
};

}  // namespace scriptbridge
