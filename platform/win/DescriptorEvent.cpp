/*
 * Implements an event that becomes signalled when a file descriptor is ready, noticed in either of
 * two ways. A waiter that can poll takes the descriptor from pollDescriptor, and isSignaled
 * confirms the readiness; for other waiters the event's watcher thread polls it. The state is
 * shared under the core lock, which the watcher releases while it polls, so a generation count
 * reveals a change of arming and a byte in the wake pipe ends the poll early. start() must succeed
 * before the object gets a handle.
 */
#include "platform/win/DescriptorEvent.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/win/LastError.h"
#include "platform/win/Waitable.h"

namespace win {

namespace {

class DescriptorEventObject : public WaitableObject {
public:
    explicit DescriptorEventObject(bool signaled) : _signaled(signaled) {}
    ~DescriptorEventObject() override
    {
        {
            auto lock = lockCore();
            _stop = true;
            _cv.notify_all();
            wakeWatcher();
        }
        // The lock is released by now, since the watcher has to take it to see _stop and leave.
        // The pipe is closed only after the join because the watcher polls its read end. After a
        // failed start() there is nothing to join.
        if (_watcher.joinable()) _watcher.join();
        closePipe();
    }

    // False when the wake pipe or the watcher cannot be made.
    bool start()
    {
        int fds[2];
        // Non-blocking at both ends: drainWake stops at an empty pipe, and wakeWatcher cannot
        // stall on a full one while the core lock is held.
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
        _wakeRead = fds[0];
        _wakeWrite = fds[1];
        try {
            _watcher = std::thread([this] { watch(); });
        } catch (...) {
            closePipe();
            return false;
        }
        return true;
    }

    // Core lock held by the callers of these three.
    void arm(int fd, short events)
    {
        _signaled = false;
        _fd = fd;
        _events = events;
        // Counts even when the same descriptor is armed again, so that a poll begun earlier cannot
        // signal the new arming.
        ++_generation;
        // The watcher runs only for waiters that cannot poll: without them it
        // sleeps on its condition, which no arming changes.
        if (_watched) {
            wakeWatcher();
            _cv.notify_all();
        }
        notifyWaiters();  // those polling it themselves take the new descriptor
    }

    int pollDescriptor(short& events) const override
    {
        // A negative result means there is nothing to poll: the event is already signalled or no
        // descriptor is armed.
        if (_signaled) return -1;
        events = _events;
        return _fd;
    }
    void signal()
    {
        _fd = -1;
        ++_generation;
        _signaled = true;
        if (_watched) wakeWatcher();
        notifyWaiters();
    }

protected:
    bool isSignaled(DWORD) const override
    {
        // Asking is enough to signal the event, without the watcher. The result is latched and the
        // descriptor dropped, so the event stays signalled after the data has been read.
        if (!_signaled && _fd >= 0 && readyNow(_fd, _events)) {
            _signaled = true;
            _fd = -1;
        }
        return _signaled;
    }
    void firstWaiterArrived() override
    {
        _watched = true;
        _cv.notify_all();
    }
    void lastWaiterLeft() override
    {
        _watched = false;
        // Ends a poll in progress; the watcher then returns to its condition and sleeps there
        // until it is needed again.
        wakeWatcher();
    }

private:
    static bool readyNow(int fd, short events)
    {
        pollfd p{fd, events, 0};
        // poll reports a hang-up or an error in revents without being asked, so these count as
        // ready too.
        return ::poll(&p, 1, 0) > 0 && p.revents != 0;
    }

    void wakeWatcher() const
    {
        const char one = 1;
        if (_wakeWrite >= 0) (void)!::write(_wakeWrite, &one, 1);  // a full pipe wakes anyway
    }

    void drainWake() const
    {
        char buf[64];
        while (::read(_wakeRead, buf, sizeof buf) > 0) {
        }
    }

    void closePipe()
    {
        if (_wakeRead >= 0) ::close(_wakeRead);
        if (_wakeWrite >= 0) ::close(_wakeWrite);
        // Lets the destructor call this again after a failed start() has already closed both ends.
        _wakeRead = _wakeWrite = -1;
    }

    // Polls the armed descriptor while the event is waited on and not yet
    // signalled; a change of arming or of waiters wakes the poll through the
    // pipe.
    void watch()
    {
        auto lock = lockCore();
        for (;;) {
            _cv.wait(lock, [&] { return _stop || (_watched && _fd >= 0 && !_signaled); });
            if (_stop) return;
            // Copied because the members may change as soon as the lock is released.
            const int fd = _fd;
            const short events = _events;
            const std::uint64_t generation = _generation;
            lock.unlock();
            pollfd p[2] = {{fd, events, 0}, {_wakeRead, POLLIN, 0}};
            const int n = ::poll(p, 2, -1);
            lock.lock();
            // Drained with the lock held again, so a byte taken here stands for a change that the
            // checks below can already see.
            drainWake();
            // If the poll began at generation 4 and arm() has since made it 5, the readiness
            // belongs to the old arming and is dropped.
            if (n > 0 && p[0].revents != 0 && generation == _generation && !_signaled) {
                _signaled = true;
                _fd = -1;
                notifyWaiters();
            }
        }
    }

    mutable bool _signaled;
    mutable int _fd = -1;
    short _events = 0;
    std::uint64_t _generation = 0;
    bool _watched = false;
    bool _stop = false;
    std::condition_variable _cv;  // on the core lock
    int _wakeRead = -1;
    int _wakeWrite = -1;
    std::thread _watcher;
};

std::shared_ptr<DescriptorEventObject> descriptorEventOf(HANDLE handle)
{
    // The cast gives null for a waitable of another kind, which the callers report as
    // ERROR_INVALID_HANDLE.
    return std::dynamic_pointer_cast<DescriptorEventObject>(waitableOf(handle));
}

}  // namespace

HANDLE CreateDescriptorEvent(bool initialState)
{
    auto object = std::make_shared<DescriptorEventObject>(initialState);
    if (!object->start()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return registerWaitable(std::move(object));
}

BOOL SetEventDescriptor(HANDLE event, int fd, short pollEvents)
{
    const auto object = descriptorEventOf(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto lock = WaitableObject::lockCore();
    object->arm(fd, pollEvents);
    return 1;
}

BOOL SignalDescriptorEvent(HANDLE event)
{
    const auto object = descriptorEventOf(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto lock = WaitableObject::lockCore();
    object->signal();
    return 1;
}

}  // namespace win
