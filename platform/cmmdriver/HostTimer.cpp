/*
 * Drives COM timer events from a window timer that has no window. The setters store their value
 * and go through rearm, which starts, restarts or stops the system timer. A tick reaches
 * timerProc, which finds the object in a map shared by all timers and calls fire to invoke the
 * sinks. The map key pairs the creating thread with the timer id, so an entry must be erased
 * before its object dies.
 */
#include "platform/cmmdriver/HostTimer.h"

#include <map>
#include <mutex>

#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/win/Threads.h"

namespace CMMDriverLib {

namespace {

ITypeInfo* timerTypeInfo()
{
    // Loaded once, on first use, and kept from then on. A failed load is remembered as null too,
    // so the IDispatch methods below test for null before they use it.
    static ITypeInfo* info = [] {
        ITypeLib* lib = nullptr;
        ITypeInfo* i = nullptr;
        if (SUCCEEDED(com::createTypeLib(PWIToolbox_Library(), &lib))) {
            lib->GetTypeInfoOfGuid(IID_ITimer, &i);
            lib->Release();
        }
        return i;
    }();
    return info;
}

// Thread timers by (thread, id): their procedure has no other context.
std::mutex& timersLock()
{
    static std::mutex m;
    return m;
}
std::map<std::pair<win::DWORD, win::UINT_PTR>, CHostTimer*>& timers()
{
    static std::map<std::pair<win::DWORD, win::UINT_PTR>, CHostTimer*> t;
    return t;
}

void timerProc(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD)
{
    CHostTimer* timer = nullptr;
    {
        // The lock covers the lookup only: a sink called by fire may disable the timer, which
        // takes this same non-recursive mutex in FinalRelease. A tick whose entry is already
        // erased finds nothing and is dropped.
        std::lock_guard<std::mutex> hold(timersLock());
        auto it = timers().find({win::GetCurrentThreadId(), id});
        if (it != timers().end()) timer = it->second;
    }
    if (timer) timer->fire();
}

com::ModuleLock& timerModule()
{
    static com::ModuleLock lock;
    return lock;
}

}  // namespace

CHostTimer::CHostTimer() : _events(*this, DIID__ITimerEvents), _thread(win::GetCurrentThreadId()) {}

CHostTimer::~CHostTimer()
{
    // Runs again here so that the map can't keep a pointer to a destroyed timer; it does nothing
    // if the timer is already stopped.
    FinalRelease();
}

void CHostTimer::FinalRelease()
{
    // An id of 0 means that no timer runs, which makes repeated calls harmless; rearm also uses
    // this method as its plain stop.
    if (!_timerId) return;
    {
        std::lock_guard<std::mutex> hold(timersLock());
        timers().erase({_thread, _timerId});
    }
    win::KillTimer(nullptr, _timerId);
    _timerId = 0;
}

HRESULT CHostTimer::internalQueryInterface(REFIID iid, void** ppv)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITimer)
        return answer(static_cast<ITimer*>(this), ppv);
    if (iid == IID_IConnectionPointContainer)
        return answer(static_cast<IConnectionPointContainer*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT CHostTimer::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo) return E_POINTER;
    *pctinfo = timerTypeInfo() ? 1 : 0;
    return S_OK;
}

HRESULT CHostTimer::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo)
{
    if (!ppTInfo) return E_POINTER;
    *ppTInfo = nullptr;
    if (iTInfo != 0 || !timerTypeInfo()) return DISP_E_BADINDEX;
    *ppTInfo = timerTypeInfo();
    (*ppTInfo)->AddRef();
    return S_OK;
}

HRESULT CHostTimer::GetIDsOfNames(REFIID, OLECHAR** names, UINT count, LCID, DISPID* ids)
{
    if (!timerTypeInfo()) return E_UNEXPECTED;
    return timerTypeInfo()->GetIDsOfNames(names, count, ids);
}

HRESULT CHostTimer::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepInfo, UINT* argErr)
{
    if (!timerTypeInfo()) return E_UNEXPECTED;
    // The type info calls through the vtable it describes, so it must be given the ITimer pointer.
    return timerTypeInfo()->Invoke(static_cast<ITimer*>(this), id, flags, params, result, excepInfo,
                                   argErr);
}

HRESULT CHostTimer::get_Interval(LONG* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _interval;
    return S_OK;
}

HRESULT CHostTimer::put_Interval(LONG newVal)
{
    if (newVal <= 0) return E_INVALIDARG;
    _interval = newVal;
    // While the timer runs, this restarts the wait with the new interval; while it is disabled or
    // paused, the value is only stored.
    rearm();
    return S_OK;
}

HRESULT CHostTimer::get_Enabled(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _enabled ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CHostTimer::put_Enabled(VARIANT_BOOL newVal)
{
    // Any nonzero value enables: 1 is accepted and reads back as VARIANT_TRUE (-1).
    _enabled = newVal != VARIANT_FALSE;
    rearm();
    return S_OK;
}

HRESULT CHostTimer::get_Paused(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _paused ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CHostTimer::put_Paused(VARIANT_BOOL newVal)
{
    _paused = newVal != VARIANT_FALSE;
    rearm();
    return S_OK;
}

HRESULT CHostTimer::EnumConnectionPoints(IEnumConnectionPoints** ppEnum)
{
    return com::createConnectionPointEnumerator({&_events}, ppEnum);
}

HRESULT CHostTimer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (riid != DIID__ITimerEvents) return CONNECT_E_NOCONNECTION;
    *ppCP = &_events;
    _events.AddRef();
    return S_OK;
}

void CHostTimer::rearm()
{
    const bool run = _enabled && !_paused;
    if (!run) {
        FinalRelease();
        return;
    }
    if (win::GetCurrentThreadId() != _thread) return;  // thread timers belong to their thread
    // An id of 0 asks for a new timer, an existing id for its replacement. The floor of 10 applies
    // only here: an Interval of 3 runs at 10 ms but still reads back as 3.
    const win::UINT_PTR id =
        win::SetTimer(nullptr, _timerId, static_cast<win::UINT>(_interval < 10 ? 10 : _interval), timerProc);
    if (!id) return;
    std::lock_guard<std::mutex> hold(timersLock());
    _timerId = id;
    timers()[{_thread, id}] = this;
}

void CHostTimer::fire()
{
    static_cast<ITimer*>(this)->AddRef();  // a sink may release the last other reference
    for (IUnknown* sink : _events.sinks()) {
        auto* d = static_cast<IDispatch*>(sink);
        DISPPARAMS none;
        d->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    }
    // May destroy the object, so no member may be used after it.
    static_cast<ITimer*>(this)->Release();
}

HRESULT createHostTimer(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<CHostTimer>(timerModule(), outer, riid, ppv);
}

}  // namespace CMMDriverLib
