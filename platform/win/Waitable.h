#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/win/WinTypes.h"

namespace win {

namespace detail {
struct Waiter;
class WaitCore;
}  // namespace detail

// An object that threads wait on through its handle (WaitForSingleObject,
// WaitForMultipleObjects, MsgWaitForMultipleObjects): events, mutexes and
// threads here, and the kinds that other layers add (a descriptor watch of a
// serial port, say). Every waitable's state is guarded by the one lock of the
// message core (lockCore): the virtual operations below are called with it
// held, and whoever changes a derived object's state takes it, changes the
// state and calls notifyWaiters, so that waiting threads look again. (The
// layer's own events keep a state word besides: a set, take or wait of one
// event alone needs the lock only while a wait of the core looks at it.)
class WaitableObject {
public:
    virtual ~WaitableObject();
    WaitableObject(const WaitableObject&) = delete;
    WaitableObject& operator=(const WaitableObject&) = delete;

    // The lock of the message core.
    static std::unique_lock<std::mutex> lockCore();

    // A descriptor whose readiness for `events` (poll's) may make the object
    // signalled, or -1 (the default). Core lock held. A waiting thread that
    // can polls it itself; firstWaiterArrived and lastWaiterLeft then count
    // only the waiters that cannot (the GUI thread's).
    virtual int pollDescriptor(short& events) const;

protected:
    WaitableObject();

    // Whether a wait of thread `threadId` would end on this object now.
    virtual bool isSignaled(DWORD threadId) const = 0;
    // A wait of `threadId` ends on this object: take it (an auto-reset event
    // resets, a mutex becomes owned). Answers true when the object was
    // abandoned (a mutex whose owner ended). The default takes nothing.
    virtual bool acquire(DWORD threadId);
    // The first wait on this object begins, the last one ends: a kind whose
    // state changes outside the core (a descriptor) starts and stops watching
    // it here (see pollDescriptor). They must neither block nor wait for a thread that takes the
    // core's lock.
    virtual void firstWaiterArrived();
    virtual void lastWaiterLeft();

    // Makes every thread waiting on this object test it again. Core lock held.
    void notifyWaiters();

private:
    friend class detail::WaitCore;
    std::vector<detail::Waiter*> _waiters;
    unsigned _blindWaiters = 0;  // those that do not poll its descriptor
};

// A new handle on `object`, for the waits and CloseHandle; null when object is.
HANDLE registerWaitable(std::shared_ptr<WaitableObject> object);
// The object behind an open handle; null for a closed or unknown one.
std::shared_ptr<WaitableObject> waitableOf(HANDLE handle);

}  // namespace win
