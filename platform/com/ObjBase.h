#pragma once

#include "platform/com/Unknwn.h"

// Apartments, the global interface table and message filters.
//
// A thread joins a single-threaded apartment of its own or the one
// multi-threaded apartment with CoInitializeEx, and leaves with as many
// CoUninitialize. Calls into a single-threaded apartment from elsewhere run on
// its thread, through a hidden window of the platform/win message core: the
// owner serves them whenever it dispatches its messages, and a caller pumps
// its own messages while it waits (so the two may call each other). Objects of
// the multi-threaded apartment are called directly from anywhere.

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// S_OK on the first call of a thread, S_FALSE on a further one of the same
// mode (each needs its CoUninitialize), RPC_E_CHANGED_MODE for the other
// mode; E_INVALIDARG for an unknown mode.
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
HRESULT CoInitialize(void* reserved);
// Leaves the apartment on the last call: calls still waiting to be served by
// a single-threaded apartment fail with RPC_E_DISCONNECTED, as does every
// later call through a proxy of its objects. Without CoInitializeEx it does
// nothing.
void CoUninitialize();

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;

// The global interface table, or a class registered under
// HKEY_CLASSES_ROOT, created through its class object (CoGetClassObject of
// platform/com/OcIdl.h): REGDB_E_CLASSNOTREG for a class not registered.
// CO_E_NOTINITIALIZED outside an apartment.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);

// The process-wide table through which one apartment hands its objects to
// another. Cookies are never 0.
struct IGlobalInterfaceTable : IUnknown {
    // Keeps a reference to `pUnk`, which belongs to the calling apartment.
    // E_INVALIDARG for a null object or cookie, CO_E_NOTINITIALIZED outside an
    // apartment.
    virtual HRESULT RegisterInterfaceInGlobal(IUnknown* pUnk, REFIID riid, DWORD* pdwCookie) = 0;
    // Drops the entry and its reference (released in the owner's apartment).
    // E_INVALIDARG for an unknown cookie.
    virtual HRESULT RevokeInterfaceFromGlobal(DWORD dwCookie) = 0;
    // The registered object's QueryInterface for `riid`, run in the owner's
    // apartment: in that apartment, or for an object of the multi-threaded
    // apartment, the interface itself; elsewhere a proxy (E_NOINTERFACE
    // when none is known for `riid`). E_INVALIDARG and a null pointer for an
    // unknown or revoked cookie; RPC_E_DISCONNECTED once the owner's
    // apartment has ended.
    virtual HRESULT GetInterfaceFromGlobal(DWORD dwCookie, REFIID riid, void** ppv) = 0;

protected:
    ~IGlobalInterfaceTable() = default;
};

constexpr IID IID_IGlobalInterfaceTable{0x00000146, 0x0000, 0x0000,
                                        {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr CLSID CLSID_StdGlobalInterfaceTable{0x00000323, 0x0000, 0x0000,
                                              {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Message filters. The callee's filter judges each incoming call; a rejected
// call asks the caller's filter whether to retry; while a caller waits and
// messages come in, its filter says whether to dispatch them.
using HTASK = void*;  // the thread id of a task, as a pointer

struct INTERFACEINFO {
    IUnknown* pUnk = nullptr;  // the object called
    IID iid;                   // the interface called
    WORD wMethod = 0;          // its slot
};
using LPINTERFACEINFO = INTERFACEINFO*;

// Call types of HandleInComingCall.
constexpr DWORD CALLTYPE_TOPLEVEL = 1;
constexpr DWORD CALLTYPE_NESTED = 2;
constexpr DWORD CALLTYPE_ASYNC = 3;
// A top-level call that arrives while the callee waits for a call of its own.
constexpr DWORD CALLTYPE_TOPLEVEL_CALLPENDING = 4;
constexpr DWORD CALLTYPE_ASYNC_CALLPENDING = 5;

// Answers of HandleInComingCall, and reject types of RetryRejectedCall.
constexpr DWORD SERVERCALL_ISHANDLED = 0;
constexpr DWORD SERVERCALL_REJECTED = 1;
constexpr DWORD SERVERCALL_RETRYLATER = 2;

// Pending types of MessagePending, and its answers.
constexpr DWORD PENDINGTYPE_TOPLEVEL = 1;
constexpr DWORD PENDINGTYPE_NESTED = 2;
// Cancel the call (RPC_E_CALL_CANCELED); leave the messages queued (calls
// into the apartment are still served); dispatch them.
constexpr DWORD PENDINGMSG_CANCELCALL = 0;
constexpr DWORD PENDINGMSG_WAITNOPROCESS = 1;
constexpr DWORD PENDINGMSG_WAITDEFPROCESS = 2;

struct IMessageFilter : IUnknown {
    // SERVERCALL_ISHANDLED to run the call; otherwise it is rejected with
    // that answer. `dwTickCount`: milliseconds since the call began.
    virtual DWORD HandleInComingCall(DWORD dwCallType, HTASK htaskCaller, DWORD dwTickCount,
                                     LPINTERFACEINFO lpInterfaceInfo) = 0;
    // -1 (0xFFFFFFFF) cancels the call (RPC_E_CALL_REJECTED); 0 to 99 retry
    // at once; 100 or more retry after that many milliseconds of the process
    // clock. `dwTickCount`: milliseconds since the call began.
    virtual DWORD RetryRejectedCall(HTASK htaskCallee, DWORD dwTickCount, DWORD dwRejectType) = 0;
    virtual DWORD MessagePending(HTASK htaskCallee, DWORD dwTickCount, DWORD dwPendingType) = 0;

protected:
    ~IMessageFilter() = default;
};

constexpr IID IID_IMessageFilter{0x00000016, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Installs `filter` (null: none) for the calling single-threaded apartment,
// taking a reference; the filter it replaces goes to `previous` with the
// apartment's reference, or is released when `previous` is null.
// CO_E_NOT_SUPPORTED outside a single-threaded apartment.
HRESULT CoRegisterMessageFilter(IMessageFilter* filter, IMessageFilter** previous);

// Waits for one of `handles` (all of them with COWAIT_WAITALL, outside a
// single-threaded apartment only) for at most `timeoutMs` of the process clock
// (INFINITE: no limit). Meanwhile a single-threaded apartment serves the calls
// that reach it and dispatches the thread's messages (a WM_QUIT is kept and
// posted again before the return). S_OK with the index of the signalled handle
// in `index` (WAIT_ABANDONED_0 + i for an abandoned mutex); RPC_S_CALLPENDING
// after the time-out; E_INVALIDARG for no handles, more than 63, a null pointer
// or an unknown flag; E_NOTIMPL for COWAIT_WAITALL in a single-threaded
// apartment; E_HANDLE for a handle not open.
constexpr DWORD COWAIT_WAITALL = 0x1;
constexpr DWORD COWAIT_ALERTABLE = 0x2;
constexpr DWORD COWAIT_INPUTAVAILABLE = 0x4;
HRESULT CoWaitForMultipleHandles(DWORD flags, DWORD timeoutMs, ULONG count, const win::HANDLE* handles,
                                 DWORD* index);

// A stream holding one interface marshalled for another apartment. The
// stand-in's stream has no byte access: it only carries the reference.
struct IStream : IUnknown {
protected:
    ~IStream() = default;
};

constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Marshals `pUnk`'s `riid` (a reference of its own, the calling apartment
// its owner) into a new stream for one unmarshalling elsewhere.
// E_INVALIDARG for a null object or stream pointer, CO_E_NOTINITIALIZED
// outside an apartment, the object's answer when it lacks the interface.
HRESULT CoMarshalInterThreadInterfaceInStream(REFIID riid, IUnknown* pUnk, IStream** ppStm);
// The stream's interface for the calling apartment (the object itself in its
// own apartment or from the multi-threaded one, else a proxy:
// E_NOINTERFACE when the interface has none), and the stream released
// whatever the outcome. E_INVALIDARG for a null stream or out pointer or a
// stream not made by CoMarshalInterThreadInterfaceInStream,
// E_UNEXPECTED for one already unmarshalled, RPC_E_DISCONNECTED once
// the owner's apartment has ended.
HRESULT CoGetInterfaceAndReleaseStream(IStream* pStm, REFIID riid, void** ppv);
