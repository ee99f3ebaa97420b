#include "acquisition/grabmaster/ImagesReceiver.h"

#include <thread>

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
    _bReady = false;
    win::PostMessage(_hWnd, kNewImageMessage, wParam, lParam);
    _nPendingCam = -1;
}

void ImagesReceiver::onNewImage(int cam)
{
    std::lock_guard<std::mutex> lock(_stateMutex);
    if (_bReady)
        notifyNewImageAvailable(static_cast<unsigned int>(cam), 0);
    else
        _nPendingCam = cam;
}

void ImagesReceiver::coupleProcessed()
{
    std::lock_guard<std::mutex> lock(_stateMutex);
    _bReady = true;
    if (_nPendingCam != -1)
        notifyNewImageAvailable(static_cast<unsigned int>(_nPendingCam.load()), 0);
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
