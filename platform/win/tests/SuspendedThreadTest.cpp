#include <gtest/gtest.h>

#include <atomic>

#include "platform/win/DeviceChange.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"

namespace {

TEST(SuspendedThread, RunsOnlyOnceResumedAndKeepsItsPriority)
{
    std::atomic<int> runs{0};
    win::DWORD id = 0;
    win::HANDLE t = win::CreateThread(
        [&] {
            ++runs;
            return win::DWORD(7);
        },
        &id, win::CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(win::GetThreadId(t), id);
    // Exists before it runs: its queue takes messages, its handle is not signalled.
    EXPECT_TRUE(win::PostThreadMessage(id, win::WM_APP, 0, 0));
    EXPECT_EQ(win::WaitForSingleObject(t, 0), win::WAIT_TIMEOUT);
    win::DWORD code = 0;
    ASSERT_TRUE(win::GetExitCodeThread(t, &code));
    EXPECT_EQ(code, win::STILL_ACTIVE);

    EXPECT_EQ(win::GetThreadPriority(t), win::THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(win::SetThreadPriority(t, win::THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(win::GetThreadPriority(t), win::THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_FALSE(win::SetThreadPriority(t, 16));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(runs.load(), 0);

    EXPECT_EQ(win::ResumeThread(t), 1u);
    EXPECT_EQ(win::WaitForSingleObject(t, win::INFINITE), win::WAIT_OBJECT_0);
    EXPECT_EQ(runs.load(), 1);
    ASSERT_TRUE(win::GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(win::ResumeThread(t), 0u);  // running or ended: nothing to resume
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(win::CloseHandle(t));
}

TEST(SuspendedThread, NeverResumedGoesWithItsHandle)
{
    bool ran = false;
    win::HANDLE t = win::CreateThread(
        [&] {
            ran = true;
            return win::DWORD(0);
        },
        nullptr, win::CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(win::CloseHandle(t));
    EXPECT_FALSE(ran);
    EXPECT_EQ(win::ResumeThread(t), 0xFFFFFFFFu);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
    EXPECT_FALSE(win::SetThreadPriority(t, 0));
}

TEST(SuspendedThread, RefusesUnknownFlags)
{
    EXPECT_EQ(win::CreateThread([] { return win::DWORD(0); }, nullptr, 0x10000), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

TEST(DeviceChangeRecord, CarriesTheNameBehindAHeader)
{
    const auto r = win::deviceInterfaceRecord("\\\\?\\1394#0123456789abcdef#{x}");
    const auto* header = reinterpret_cast<const win::DEV_BROADCAST_HDR*>(&r);
    EXPECT_EQ(header->dbch_devicetype, win::DBT_DEVTYP_DEVICEINTERFACE);
    EXPECT_EQ(header->dbch_size, sizeof r);
    EXPECT_STREQ(r.dbcc_name, "\\\\?\\1394#0123456789abcdef#{x}");
    const auto longName = win::deviceInterfaceRecord(std::string(400, 'a'));
    EXPECT_EQ(std::string(longName.dbcc_name).size(), win::MAX_PATH - 1);
}

}  // namespace
