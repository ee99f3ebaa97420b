#pragma once

#include "platform/com/ObjBase.h"
#include "platform/win/Sync.h"

// The message filter of the plug-in's threads: a call that the host rejects
// as busy is retried every 200 ms for 30 s, then as long as the user asks
// ("Server busy" box); a top-level call that arrives while the thread waits
// for its own is refused for later. Installed and consulted by its own thread.
class CComMessageFilter : public IMessageFilter {
public:
    CComMessageFilter() = default;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    DWORD HandleInComingCall(DWORD dwCallType, HTASK htaskCaller, DWORD dwTickCount,
                             LPINTERFACEINFO lpInterfaceInfo) override;
    DWORD RetryRejectedCall(HTASK htaskCallee, DWORD dwTickCount, DWORD dwRejectType) override;
    DWORD MessagePending(HTASK htaskCallee, DWORD dwTickCount, DWORD dwPendingType) override;
    virtual ~CComMessageFilter();

    // Installs a new filter on the calling thread (its single-threaded
    // apartment) for the life of this object, and the one it replaced again
    // at the end.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CComMessageFilter* _filter;
    };

private:
    win::InterlockedLong m_refCount{0};
    IMessageFilter* m_pPrevious = nullptr;
};
