#include "platform/win/DescriptorEvent.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <thread>

#include "platform/timekeep/Clock.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"

using namespace win;

namespace {

struct Pipe {
    int read = -1, write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe()
    {
        closeWrite();
        if (read >= 0) ::close(read);
    }
    void put(char c) { ASSERT_EQ(1, ::write(write, &c, 1)); }
    void closeWrite()
    {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

struct Event {
    HANDLE h;
    explicit Event(bool initial = false) : h(CreateDescriptorEvent(initial)) {}
    ~Event() { CloseHandle(h); }
};

TEST(DescriptorEvent, SignalledOnceTheDescriptorIsReadyAndLatched)
{
    Pipe pipe;
    Event ev;
    ASSERT_NE(nullptr, ev.h);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev.h, 0)) << "not armed: reset";
    ASSERT_TRUE(SetEventDescriptor(ev.h, pipe.read, POLLIN));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev.h, 0));
    pipe.put('x');
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ev.h, 0));
    char c;
    ASSERT_EQ(1, ::read(pipe.read, &c, 1));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ev.h, 0)) << "stays signalled until armed again";
    ASSERT_TRUE(SetEventDescriptor(ev.h, pipe.read, POLLIN));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev.h, 0));
    ASSERT_TRUE(SignalDescriptorEvent(ev.h));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ev.h, 0));
    ASSERT_TRUE(SetEventDescriptor(ev.h, -1, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(ev.h, 0));

    Event initiallySet(true);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(initiallySet.h, 0));
}

TEST(DescriptorEvent, EndsABlockedWaitOfAnotherThread)
{
    Pipe pipe;
    Event ev;
    SetEventDescriptor(ev.h, pipe.read, POLLIN);
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForSingleObject(ev.h, INFINITE); });
    pipe.put('x');
    waiter.join();
    EXPECT_EQ(WAIT_OBJECT_0, result);
}

TEST(DescriptorEvent, WaitsNextToOrdinaryEventsOnAManualClock)
{
    timekeep::ManualClock clock;
    Pipe pipe;
    Event ev;
    HANDLE stop = CreateEvent(true, false);
    SetEventDescriptor(ev.h, pipe.read, POLLIN);
    const HANDLE both[] = {stop, ev.h};
    // The clock stands still: only the descriptor can end this wait.
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, 0, 1000); });
    pipe.put('x');
    waiter.join();
    EXPECT_EQ(WAIT_OBJECT_0 + 1, result);

    // Armed again, the descriptor is quiet; the ordinary event ends the wait.
    char c;
    ASSERT_EQ(1, ::read(pipe.read, &c, 1));
    SetEventDescriptor(ev.h, pipe.read, POLLIN);
    std::thread second([&] { result = WaitForMultipleObjects(2, both, 0, INFINITE); });
    SetEvent(stop);
    second.join();
    EXPECT_EQ(WAIT_OBJECT_0, result);
    CloseHandle(stop);
}

TEST(DescriptorEvent, HangUpSignals)
{
    Pipe pipe;
    Event ev;
    SetEventDescriptor(ev.h, pipe.read, POLLIN);
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForSingleObject(ev.h, INFINITE); });
    pipe.closeWrite();
    waiter.join();
    EXPECT_EQ(WAIT_OBJECT_0, result);
}

TEST(DescriptorEvent, RefusesOtherHandles)
{
    HANDLE plain = CreateEvent(true, false);
    EXPECT_FALSE(SetEventDescriptor(plain, 0, POLLIN));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_FALSE(SignalDescriptorEvent(nullptr));
    CloseHandle(plain);
}

}  // namespace
