/*
 * Forwards CNC moves to a controller object that is fetched once, when the caller sets the
 * protocol; while either is absent, moves and waits are refused with ActionDenied and error
 * information. The move methods differ only in the controller call they pack into a lambda, and
 * one template puts the locking, the wait and the unlocking around it. A wait serves the calling
 * thread's messages, so other calls can enter this object before it ends; the move and the wait
 * therefore work on counted references of their own.
 */
#include "clients/scriptbridge/SynchronousCNCCall.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "clients/scriptbridge/ScriptBridgeLogger.h"
#include "platform/com/OcIdl.h"
#include "platform/com/OleAuto.h"
#include "platform/win/Sync.h"
#include "platform/win/Window.h"

namespace scriptbridge {

namespace {

// Answered when either pointer is null: a protocol whose controller could not be had is refused
// like no protocol.
constexpr const char* kNoProtocol = "There is no Protocol or the protocol is not a CNC protocol";
constexpr const char* kNoLock = "Cannot lock the CNC Controler";

// A counted reference for the length of a call, so that a message served
// meanwhile may replace the object's own.
template <class I>
class Held {
public:
    explicit Held(I* p) : _p(p) { _p->AddRef(); }
    ~Held() { _p->Release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    I* operator->() const { return _p; }
    I* get() const { return _p; }

private:
    I* _p;
};

// Reads the status afresh on each call. A failed read counts as not busy, so a protocol that stops
// answering ends the wait instead of keeping it going for good.
bool busy(ICMMProtocol* protocol)
{
    CNCSTATUS now = WAITING_FOR_COMMAND;
    if (FAILED(protocol->get_CNCSTATUS(&now))) return false;
    return now == BUSY;
}

// Dispatches a taken message; a quit is posted again for the caller's own
// loop and answers false.
bool serve(const win::MSG& msg)
{
    if (msg.message == win::WM_QUIT) {
        win::PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
    }
    win::DispatchMessage(&msg);
    return true;
}

}  // namespace

SynchronousCNCCall::~SynchronousCNCCall()
{
    if (_controller) _controller->Release();
    if (_protocol) _protocol->Release();
}

void SynchronousCNCCall::FinalRelease()
{
    if (_controller) _controller->Release();
    // Cleared here, as the destructor would otherwise give the same reference back a second time.
    _controller = nullptr;
    if (_protocol) _protocol->Release();
    _protocol = nullptr;
}

HRESULT SynchronousCNCCall::error(const char* message)
{
    LOG4CPLUS_DEBUG(logger(), "SynchronousCNCCall: " << message);
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create) return DISP_E_EXCEPTION;
    create->SetDescription(com::toUtf16(message).c_str());
    LPOLESTR progId = nullptr;
    if (SUCCEEDED(ProgIDFromCLSID(CLSID_SynchronousCNCCall, &progId)) && progId) {
        create->SetSource(progId);
        CoTaskMemFree(progId);
    }
    create->SetGUID(GUID_NULL);
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
    return DISP_E_EXCEPTION;
}

HRESULT SynchronousCNCCall::internalQueryInterface(REFIID iid, void** ppv)
{
    // The class has IUnknown through several bases; taking it from one fixed base gives the same
    // pointer each time, which COM needs to compare identities.
    if (iid == IID_IUnknown || iid == IID_ISupportErrorInfo) return answer(static_cast<ISupportErrorInfo*>(this), ppv);
    if (iid == IID_ISynchronousCNCCall || iid == IID_IDispatch)
        return answer(static_cast<ISynchronousCNCCall*>(this), ppv);
    if (iid == IID_IObjectSafety) return answer(static_cast<IObjectSafety*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT SynchronousCNCCall::InterfaceSupportsErrorInfo(REFIID riid)
{
    return riid == IID_ISynchronousCNCCall ? S_OK : S_FALSE;
}

HRESULT SynchronousCNCCall::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled)
{
    return _safety.get(controllingUnknown(), riid, supported, enabled);
}

HRESULT SynchronousCNCCall::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled)
{
    return _safety.set(controllingUnknown(), riid, mask, enabled);
}

HRESULT SynchronousCNCCall::get_CMMProtocol(ICMMProtocol** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _protocol;
    if (_protocol) _protocol->AddRef();
    return S_OK;
}

HRESULT SynchronousCNCCall::put_CMMProtocol(ICMMProtocol* newVal)
{
    // The new reference is taken before the old one goes: setting the protocol already held could
    // otherwise destroy it in between.
    if (newVal) newVal->AddRef();
    if (_protocol) _protocol->Release();
    _protocol = newVal;
    ICMMCNCController* previous = _controller;
    // Cleared before the Release, so a call that comes in during it finds no controller rather
    // than a dying one.
    _controller = nullptr;
    if (previous) previous->Release();
    if (_protocol) {
        ICMMCNCController* controller = nullptr;
        const HRESULT hr = _protocol->GetCNCControllingObject(&controller);
        // A failure is only logged: the setter still answers S_OK, and the missing controller
        // shows at the next move as ActionDenied.
        if (FAILED(hr)) LOG4CPLUS_DEBUG(logger(), "SynchronousCNCCall: no CNC controller: 0x" << std::hex << hr);
        _controller = controller;
    }
    return S_OK;
}

HRESULT SynchronousCNCCall::get_Asynchronous(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _asynchronous ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT SynchronousCNCCall::put_Asynchronous(VARIANT_BOOL newVal)
{
    // Every nonzero value counts as true: after 1 is put, the getter answers VARIANT_TRUE, which
    // is -1.
    _asynchronous = newVal != VARIANT_FALSE;
    return S_OK;
}

HRESULT SynchronousCNCCall::WaitForCompletion(status* retVal)
{
    if (!retVal) return E_POINTER;
    if (!_protocol || !_controller) {
        *retVal = ActionDenied;
        return error(kNoProtocol);
    }
    const Held<ICMMProtocol> protocol(_protocol);
    // Wakes at least every 10 ms to read the status: a move may end without
    // any message reaching this thread.
    bool quit = false;
    win::MSG msg{};
    while (!quit && busy(protocol.get())) {
        if (win::MsgWaitForMultipleObjects(0, nullptr, 0, 10, win::QS_ALLINPUT) == win::WAIT_FAILED) {
            LOG4CPLUS_WARN(logger(), "SynchronousCNCCall: the wait for messages failed; the wait ends");
            break;
        }
        // One message per pass, so the status is read again before the next. After a quit both
        // loops stop, since another look at the queue would take the quit just posted again.
        if (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) quit = !serve(msg);
    }
    while (!quit && win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) quit = !serve(msg);
    *retVal = ActionOK;
    return S_OK;
}

// Example: if Home writes ActionPending, the wait turns it into ActionOK and then the lock goes
// back. An ActionDenied from the controller skips the wait; in asynchronous mode ActionPending is
// returned and the lock is released at once.
template <class Issue>
HRESULT SynchronousCNCCall::move(status* retVal, Issue issue)
{
    if (!retVal) return E_POINTER;
    if (!_protocol || !_controller) {
        *retVal = ActionDenied;
        return error(kNoProtocol);
    }
    const Held<ICMMCNCController> controller(_controller);
    if (FAILED(controller->LockCNCControl())) return error(kNoLock);
    issue(controller.get());  // the result is what the controller wrote
    if (*retVal == ActionPending && !_asynchronous) WaitForCompletion(retVal);
    // Unlocks the controller that was locked, even if a message served during the wait set another
    // protocol.
    controller->UnlockCNCControl();
    return S_OK;
}

HRESULT SynchronousCNCCall::Home(status* retVal)
{
    // The lambda runs after move has refused a null retVal, so it can pass the pointer on
    // unchecked.
    return move(retVal, [&](ICMMCNCController* c) { return c->Home(retVal); });
}

HRESULT SynchronousCNCCall::RapidMoveTo(double X, double Y, double Z, status* retVal)
{
    return move(retVal, [&](ICMMCNCController* c) { return c->RapidMoveTo(X, Y, Z, retVal); });
}

HRESULT SynchronousCNCCall::MeasureTo(double X, double Y, double Z, double I, double J, double K, status* retVal)
{
    return move(retVal, [&](ICMMCNCController* c) { return c->MeasureTo(X, Y, Z, I, J, K, retVal); });
}

HRESULT SynchronousCNCCall::MultipointMove(VARIANT arrayofPoint, status* retVal)
{
    // The array is handed on as it came, neither checked nor freed here.
    return move(retVal, [&](ICMMCNCController* c) { return c->MultipointMove(arrayofPoint, retVal); });
}

HRESULT SynchronousCNCCall::SafeMoveTo(double X, double Y, double Z, status* retVal)
{
    return move(retVal, [&](ICMMCNCController* c) { return c->SafeMoveTo(X, Y, Z, retVal); });
}

HRESULT SynchronousCNCCall::TouchPoint(double X, double Y, double Z, status* retVal)
{
    return move(retVal, [&](ICMMCNCController* c) { return c->TouchPoint(X, Y, Z, retVal); });
}

}  // namespace scriptbridge
