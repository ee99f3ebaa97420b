/*
 * Runs a script engine on a thread of its own and hands the caller a marshalled interface to it.
 * CreateEngineInApartment starts the thread, waits for its message queue, then posts it a
 * CreateRequest; the thread creates the object, marshals it into a stream and signals back. The
 * request lives on the caller's stack, so the caller must not leave before that signal. On success
 * the thread handle passes to a CEngineThread.
 */
#include "clients/scriptbridge/EngineApartment.h"

#include <log4cplus/loggingmacros.h>

#include "clients/scriptbridge/MessagePump.h"
#include "clients/scriptbridge/ScriptBridgeLogger.h"
#include "clients/scriptbridge/ScriptBridgeModule.h"
#include "platform/com/ObjBase.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"

namespace scriptbridge {

namespace {

// One creation asked of the apartment thread (a thread message's lParam).
struct CreateRequest {
    EngineCreator creator = nullptr;
    IID iid;
    // Filled by the apartment thread; unmarshalling on the caller's side releases it.
    IStream* stream = nullptr;
    HRESULT result = E_FAIL;
    win::HANDLE done = nullptr;
};

win::UINT createObjectMessage()
{
    static const win::UINT message = win::RegisterWindowMessage("ATL_CREATE_OBJECT");
    return message;
}

// The apartment thread: its queue, then its loop until WM_QUIT.
win::DWORD apartmentThread(win::HANDLE started)
{
    // A failure here does not end the thread: the loop still runs and returns this code as the
    // request's result, so the caller is not left waiting.
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    win::MSG msg;
    // Peeking creates the thread's message queue. It must exist before the event is set, since
    // PostThreadMessage fails for a thread without one.
    win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE);
    win::SetEvent(started);
    const win::UINT create = createObjectMessage();
    while (win::GetMessage(&msg, nullptr, 0, 0) > 0) {
        // Thread messages carry no window. Everything else is dispatched, including the window
        // messages by which COM delivers calls into a single-threaded apartment.
        if (!msg.hwnd && msg.message == create) {
            auto* request = reinterpret_cast<CreateRequest*>(msg.lParam);
            IUnknown* object = nullptr;
            HRESULT hr = FAILED(entered) ? entered
                                         : request->creator(nullptr, request->iid, reinterpret_cast<void**>(&object));
            if (SUCCEEDED(hr)) {
                hr = CoMarshalInterThreadInterfaceInStream(request->iid, object, &request->stream);
                // The marshalled stream holds its own reference, so the engine then lives by the
                // caller's side alone.
                object->Release();
            }
            request->result = hr;
            // Must come last: once signalled, the caller may return and the request is gone.
            win::SetEvent(request->done);
            continue;
        }
        win::DispatchMessage(&msg);
    }
    if (SUCCEEDED(entered)) CoUninitialize();
    return 0;
}

// Waits for `event` while the caller's messages are served.
void pumpUntil(win::HANDLE event) { WaitWithMessagePump(1, &event, win::INFINITE, false, nullptr); }

}  // namespace

CEngineThread::CEngineThread(win::HANDLE thread) : _thread(thread) { module().lockCount().lock(); }

CEngineThread::~CEngineThread()
{
    // This wait serves no messages, so the engine's last reference must be released beforehand.
    // The module is unlocked only after the thread has ended, as the thread runs its code.
    win::WaitForSingleObject(_thread, win::INFINITE);
    win::CloseHandle(_thread);
    module().lockCount().unlock();
}

win::DWORD CEngineThread::id() const { return win::GetThreadId(_thread); }

HRESULT CreateEngineInApartment(EngineCreator creator, REFIID riid, void** ppv, std::unique_ptr<CEngineThread>& thread)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!creator) return E_INVALIDARG;
    if (win::InSendMessage()) return E_FAIL;
    win::HANDLE started = win::CreateEvent(false, false);
    if (!started) return E_OUTOFMEMORY;
    win::DWORD threadId = 0;
    win::HANDLE handle = win::CreateThread([started] { return apartmentThread(started); }, &threadId);
    if (!handle) {
        win::CloseHandle(started);
        return E_OUTOFMEMORY;
    }
    pumpUntil(started);
    win::CloseHandle(started);

    CreateRequest request;
    request.creator = creator;
    request.iid = riid;
    request.done = win::CreateEvent(false, false);
    HRESULT hr = E_OUTOFMEMORY;
    if (request.done &&
        win::PostThreadMessage(threadId, createObjectMessage(), 0, reinterpret_cast<win::LPARAM>(&request))) {
        pumpUntil(request.done);
        hr = request.result;
        // Unmarshalling belongs on the calling thread, because the resulting pointer is valid for
        // the apartment that unmarshals it.
        if (SUCCEEDED(hr)) hr = CoGetInterfaceAndReleaseStream(request.stream, riid, ppv);
    }
    if (request.done) win::CloseHandle(request.done);
    if (FAILED(hr)) {
        LOG4CPLUS_WARN(logger(), "no script engine in an apartment of its own: 0x" << std::hex << hr);
        win::DWORD code = 0;
        if (win::GetExitCodeThread(handle, &code) && code == win::STILL_ACTIVE)
            win::PostThreadMessage(threadId, win::WM_QUIT, 0, 0);
        // The thread must be gone before the error is returned; the quit message above ends its
        // loop.
        win::WaitForSingleObject(handle, win::INFINITE);
        win::CloseHandle(handle);
        return hr;
    }
    thread = std::make_unique<CEngineThread>(handle);
    return S_OK;
}

}  // namespace scriptbridge
