#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/win/WinTypes.h"

// Thread that turns the new-image events of the two cameras into messages
// 0x8003 (wParam: camera index) to the acquisition control's window, one at a
// time: the next is posted only after the control has set the
// couple-processed event. An event that arrives meanwhile is remembered (only
// the last one). Not copyable; destruction stops and joins the thread.
class ImagesReceiver {
public:
    static constexpr win::UINT kNewImageMessage = win::WM_APP + 3;

    ImagesReceiver();
    ~ImagesReceiver();
    ImagesReceiver(const ImagesReceiver&) = delete;
    ImagesReceiver& operator=(const ImagesReceiver&) = delete;

    // Starts the thread that posts to `window`; once only.
    void run(win::HWND window);

    win::HANDLE getNewImageCam0Evt() const { return _hNewImageCam0Evt; }
    win::HANDLE getNewImageCam1Evt() const { return _hNewImageCam1Evt; }
    win::HANDLE getImagesCoupleProcessedEvt() const { return _hCoupleProcessedEvt; }

    // The new-image events taken so far, by camera.
    using EventCounts = std::array<unsigned long, 2>;
    EventCounts eventsTaken() const;

    // When the pair trace is on: the CLOCK_MONOTONIC time (ns) at which the
    // camera's last new-image event was taken, else 0.
    std::int64_t lastEventTime(int cam) const
    {
        return _eventTime[cam].load(std::memory_order_relaxed);
    }

    // The couple-processed signal given by the control's own thread: as
    // setting the event, without waking the receiver thread (the remembered
    // camera is posted from the calling thread). After an intake that
    // searched the buffers of both cameras, with eventsTaken() read before it
    // locked them: when no event was taken since, every image announced so
    // far was in the buffers it searched, and the remembered camera is
    // forgotten instead of posted.
    void coupleProcessed(const EventCounts* beforeIntake = nullptr);

protected:
    void notifyNewImageAvailable(unsigned int wParam, long lParam);
    // What the receiver thread holds: whether a message may be posted, and
    // the camera remembered meanwhile (-1: none).
    bool isReady() const { return _bReady; }
    int getPendingCamera() const { return _nPendingCam; }

private:
    win::DWORD threadBody();
    void onNewImage(int cam);
    void post(int cam);

    // Guards the transitions of ready, the pending camera and the counts.
    std::mutex _stateMutex;

    win::HANDLE _hNewImageCam0Evt;
    win::HANDLE _hNewImageCam1Evt;
    win::HANDLE _hCoupleProcessedEvt;
    win::HANDLE _hStopEvt;
    win::HWND _hWnd = nullptr;
    // Atomic so that observers may read them.
    std::atomic<bool> _bReady{true};
    std::atomic<int> _nPendingCam{-1};
    std::atomic<unsigned long> _eventsTaken[2] = {{0}, {0}};
    std::atomic<std::int64_t> _eventTime[2] = {{0}, {0}};
    win::HANDLE _hThread = nullptr;
};
