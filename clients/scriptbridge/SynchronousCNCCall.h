#pragma once

#include "clients/scriptbridge/ScriptBridgeTypes.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"

namespace scriptbridge {

// Runs the CNC moves of a protocol synchronously. Interfaces:
// ISupportErrorInfo, ISynchronousCNCCall with IDispatch (the driver's
// registered library), IObjectSafety. A move takes the CNC lock of the
// protocol's controller, issues the move and, unless asynchronous, waits
// while the CNC is busy, serving the calling thread's messages; then it
// gives the lock back. Errors go out as the thread's error information with
// DISP_E_EXCEPTION.
class SynchronousCNCCall : public com::ObjectRoot,
                           public ISupportErrorInfo,
                           public com::DispatchImpl<ISynchronousCNCCall, &synchronousCallTypeInfo>,
                           public IObjectSafety {
public:
    SynchronousCNCCall() = default;  // no protocol held, not asynchronous
    ~SynchronousCNCCall() override;

    void FinalRelease();
    HRESULT internalQueryInterface(REFIID iid, void** ppv);

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override;
    HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;

    HRESULT get_CMMProtocol(ICMMProtocol** pVal) override;
    HRESULT put_CMMProtocol(ICMMProtocol* newVal) override;
    HRESULT get_Asynchronous(VARIANT_BOOL* pVal) override;
    HRESULT put_Asynchronous(VARIANT_BOOL newVal) override;
    HRESULT WaitForCompletion(status* retVal) override;
    HRESULT Home(status* retVal) override;
    HRESULT RapidMoveTo(double X, double Y, double Z, status* retVal) override;
    HRESULT MeasureTo(double X, double Y, double Z, double I, double J, double K, status* retVal) override;
    HRESULT MultipointMove(VARIANT arrayofPoint, status* retVal) override;
    HRESULT SafeMoveTo(double X, double Y, double Z, status* retVal) override;
    HRESULT TouchPoint(double X, double Y, double Z, status* retVal) override;

private:
    // Lock, move (`issue` with the controller), wait, unlock.
    template <class Issue>
    HRESULT move(status* retVal, Issue issue);
    // The thread's error information with `message`; DISP_E_EXCEPTION.
    static HRESULT error(const char* message);

    ICMMProtocol* _protocol = nullptr;
    ICMMCNCController* _controller = nullptr;
    bool _asynchronous = false;
    com::SafetyOptions _safety;
};

}  // namespace scriptbridge
