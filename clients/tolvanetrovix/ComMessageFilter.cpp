/*
 * Implements a COM message filter that chains to the one it displaced. Scope installs it on
 * construction and puts the previous filter back on destruction; in between COM consults it for
 * incoming, rejected and pending calls. Whatever this filter does not decide itself goes to
 * m_pPrevious, or gets a default answer when there is none.
 */
#include "clients/tolvanetrovix/ComMessageFilter.h"

#include "platform/mfc/WinUser.h"

HRESULT CComMessageFilter::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject) return E_INVALIDARG;
    if (riid == IID_IUnknown || riid == IID_IMessageFilter) {
        *ppvObject = static_cast<IMessageFilter*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG CComMessageFilter::AddRef() { return static_cast<ULONG>(win::InterlockedIncrement(&m_refCount)); }

ULONG CComMessageFilter::Release()
{
    // The count is kept in a local because the object may be gone after the delete.
    const LONG n = win::InterlockedDecrement(&m_refCount);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

DWORD CComMessageFilter::HandleInComingCall(DWORD dwCallType, HTASK htaskCaller, DWORD dwTickCount,
                                            LPINTERFACEINFO lpInterfaceInfo)
{
    if (dwCallType == CALLTYPE_TOPLEVEL_CALLPENDING) return SERVERCALL_RETRYLATER;
    if (m_pPrevious)
        return m_pPrevious->HandleInComingCall(dwCallType, htaskCaller, dwTickCount, lpInterfaceInfo);
    return SERVERCALL_ISHANDLED;
}

// COM reads an answer of 100 or more as the milliseconds to wait before retrying, and -1 as
// cancelling the call. At 29999 ms elapsed the answer is 200; from 30000 ms the box appears, and
// again at each further busy rejection, since the elapsed time keeps growing.
DWORD CComMessageFilter::RetryRejectedCall(HTASK htaskCallee, DWORD dwTickCount, DWORD dwRejectType)
{
    if (dwRejectType == SERVERCALL_RETRYLATER) {
        if (dwTickCount < 30000) return 200;
        const int choice = win::MessageBox(nullptr, "Module cannot execute command. It is busy.",
                                           "Server busy",
                                           win::MB_RETRYCANCEL | win::MB_ICONEXCLAMATION);
        if (choice == win::IDRETRY) return 200;
    }
    if (m_pPrevious) return m_pPrevious->RetryRejectedCall(htaskCallee, dwTickCount, dwRejectType);
    return static_cast<DWORD>(-1);
}

DWORD CComMessageFilter::MessagePending(HTASK htaskCallee, DWORD dwTickCount, DWORD dwPendingType)
{
    if (m_pPrevious) return m_pPrevious->MessagePending(htaskCallee, dwTickCount, dwPendingType);
    return PENDINGMSG_WAITDEFPROCESS;
}

CComMessageFilter::~CComMessageFilter() = default;

CComMessageFilter::Scope::Scope() : _filter(new CComMessageFilter)
{
    // The count starts at 0, so this makes it 1: the Scope's own reference, dropped at the end of
    // the destructor.
    _filter->AddRef();
    CoRegisterMessageFilter(_filter, &_filter->m_pPrevious);
}

CComMessageFilter::Scope::~Scope()
{
    // The previous filter is reinstalled before its reference in m_pPrevious is released. Nested
    // Scopes must end in reverse order, as each restores the filter it found.
    CoRegisterMessageFilter(_filter->m_pPrevious, nullptr);
    if (_filter->m_pPrevious) {
        _filter->m_pPrevious->Release();
        _filter->m_pPrevious = nullptr;
    }
    _filter->Release();
}
