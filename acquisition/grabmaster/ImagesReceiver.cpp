#include "acquisition/grabmaster/ImagesReceiver.h"

#include <thread>

#include "acquisition/grabmaster/PairTrace.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"

ImagesReceiver::ImagesReceiver()
    : _hNewImageCam0Evt(win::CreateEvent(false, false)),
      _hNewImageCam1Evt(win::CreateEvent(false, false)),
      _hCoupleProcessedEvt(win::CreateEvent(false, false)),
      _hStopEvt(win::CreateEvent(true, false))
{
}

ImagesReceiver::~ImagesReceiver()
{
    win::SetEvent(_hStopEvt);
    if (_hThread) {
        win::WaitForSingleObject(_hThread, win::INFINITE);
        win::CloseHandle(_hThread);
    }
    win::CloseHandle(_hNewImageCam0Evt);
    win::CloseHandle(_hNewImageCam1Evt);
    win::CloseHandle(_hCoupleProcessedEvt);
    win::CloseHandle(_hStopEvt);
}

void ImagesReceiver::run(win::HWND window)
{
    if (_hThread) return;
    _hWnd = window;
    _hThread = win::CreateThread([this] { return threadBody(); });
}

void ImagesReceiver::notifyNewImageAvailable(unsigned int wParam, long lParam)
{
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        _bReady = false;
        _nPendingCam = -1;
    }
    win::PostMessage(_hWnd, kNewImageMessage, wParam, lParam);
}

// The transitions are made under the state lock, the message posted after
// it: while ready is false no other message goes out, so the post needs no
// lock, and the control's thread does not wait for the receiver's post.
void ImagesReceiver::post(int cam)
{
    win::PostMessage(_hWnd, kNewImageMessage, static_cast<win::WPARAM>(cam), 0);
}

void ImagesReceiver::onNewImage(int cam)
{
    if (pairtrace::enabled()) _eventTime[cam].store(pairtrace::now(), std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        // Released after the camera's image went into its buffer (its event
        // was set after that), acquired by eventsTaken.
        _eventsTaken[cam].fetch_add(1, std::memory_order_release);
        if (!_bReady) {
            _nPendingCam = cam;
            return;
        }
        _bReady = false;
        _nPendingCam = -1;
    }
    post(cam);
}

ImagesReceiver::EventCounts ImagesReceiver::eventsTaken() const
{
    return {_eventsTaken[0].load(std::memory_order_acquire),
            _eventsTaken[1].load(std::memory_order_acquire)};
}

void ImagesReceiver::coupleProcessed(const EventCounts* beforeIntake)
{
    int cam;
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        cam = _nPendingCam.exchange(-1);
        // The counts change under this lock only.
        if (beforeIntake && _eventsTaken[0].load(std::memory_order_relaxed) == (*beforeIntake)[0] &&
            _eventsTaken[1].load(std::memory_order_relaxed) == (*beforeIntake)[1])
            cam = -1;
        _bReady = cam == -1;
    }
    if (cam != -1) post(cam);
}

win::DWORD ImagesReceiver::threadBody()
{
    const win::HANDLE events[4] = {_hNewImageCam0Evt, _hNewImageCam1Evt, _hCoupleProcessedEvt,
                                   _hStopEvt};
    for (;;) {
        const win::DWORD signalled = win::WaitForMultipleObjects(4, events, false, win::INFINITE);
        switch (signalled) {
            case win::WAIT_OBJECT_0:
            case win::WAIT_OBJECT_0 + 1:
                onNewImage(static_cast<int>(signalled - win::WAIT_OBJECT_0));
                break;
            case win::WAIT_OBJECT_0 + 2:
                if (_nPendingCam != -1) std::this_thread::yield();
                coupleProcessed();
                break;
            default:
                return 0;
        }
    }
}
