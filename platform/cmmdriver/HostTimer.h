#pragma once

#include "platform/cmmdriver/Toolbox_i.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/win/Window.h"

namespace CMMDriverLib {

// The host's timer (class Timer of the toolbox): while Enabled and not
// Paused it fires _ITimerEvents id 1 every Interval ms (1000 at first; at
// least 10) to its sinks, through a window timer of the thread that created
// it, on the platform clock. Its messages come through that thread's loop.
class CHostTimer : public com::ObjectRoot, public ITimer, public IConnectionPointContainer {
public:
    CHostTimer();
    ~CHostTimer() override;

    HRESULT internalQueryInterface(REFIID iid, void** ppv);
    void FinalRelease();

    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

    HRESULT get_Interval(LONG* pVal) override;
    HRESULT put_Interval(LONG newVal) override;
    HRESULT get_Enabled(VARIANT_BOOL* pVal) override;
    HRESULT put_Enabled(VARIANT_BOOL newVal) override;
    HRESULT get_Paused(VARIANT_BOOL* pVal) override;
    HRESULT put_Paused(VARIANT_BOOL newVal) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // Fires the event to every sink (the window timer calls it).
    void fire();

private:
    void rearm();

    com::ConnectionPoint _events;
    LONG _interval = 1000;
    bool _enabled = false;
    bool _paused = false;
    win::DWORD _thread;
    win::UINT_PTR _timerId = 0;
};

// Creates a timer on the calling thread (plain, or aggregated by `outer`).
HRESULT createHostTimer(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace CMMDriverLib
