#pragma once

#include <memory>

#include "clients/scriptbridge/ScriptBridgeTypes.h"
#include "platform/win/WinTypes.h"

namespace scriptbridge {

// The creator of an engine class (createScript3Engine, createScript2Engine).
using EngineCreator = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

// Holds the handle of an engine's apartment thread and keeps the module
// locked meanwhile. Dropping it waits without limit for the thread's end
// (the engine's final release ends its loop), then closes the handle and
// unlocks the module.
class CEngineThread {
public:
    explicit CEngineThread(win::HANDLE thread);
    ~CEngineThread();
    CEngineThread(const CEngineThread&) = delete;
    CEngineThread& operator=(const CEngineThread&) = delete;

    win::HANDLE handle() const { return _thread; }
    win::DWORD id() const;

private:
    win::HANDLE _thread;
};

// Makes an engine of `creator`'s class on a new thread in a single-threaded
// apartment of its own and answers `riid` of it marshalled for the calling
// apartment, and the thread in `thread`. The caller's messages are served
// while it waits. E_FAIL inside a message sent from another thread (the
// caller could not serve its messages), E_OUTOFMEMORY when no thread or
// event can be made, else the creation's or the marshalling's failure;
// after a failure no thread is left.
HRESULT CreateEngineInApartment(EngineCreator creator, REFIID riid, void** ppv,
                                std::unique_ptr<CEngineThread>& thread);

}  // namespace scriptbridge
