#include "platform/win/Resources.h"

#include <gtest/gtest.h>

#include "platform/win/LastError.h"
#include "platform/win/Module.h"
#include "platform/win/Window.h"
#include "testing/WinTestSupport.h"

TEST(StringTable, LoadsRegisteredTextsCutToTheBuffer)
{
    win::StringTableRegistration strings({{9103, "Brevon"}, {9109, "BREVON"}});
    char buffer[101];
    EXPECT_EQ(win::LoadString(nullptr, 9103, buffer, 101), 6);
    EXPECT_STREQ(buffer, "Brevon");
    EXPECT_EQ(win::LoadString(nullptr, 9109, buffer, 4), 3);
    EXPECT_STREQ(buffer, "BRE");
    {
        win::StringTableRegistration later({{9103, "Other"}});
        EXPECT_EQ(win::LoadString(nullptr, 9103, buffer, 101), 5);
    }
    EXPECT_EQ(win::LoadString(nullptr, 9103, buffer, 101), 6);
    EXPECT_EQ(win::LoadString(nullptr, 9999, buffer, 101), 0);
    EXPECT_EQ(win::GetLastError(), 1814u);
    EXPECT_EQ(win::LoadString(nullptr, 9103, buffer, 0), 0);
}

TEST(Accelerators, CharacterKeysWithAltBecomeCommandsOfTheWindow)
{
    win::AcceleratorTableRegistration table(
        9109, {{win::FALT, '?', 104}, {win::FALT, '/', 104}, {0, 'q', 7},
               {win::FVIRTKEY, 0x70, 8}, {win::FVIRTKEY | win::FCONTROL, 0x71, 9}});
    const win::HACCEL accel = win::LoadAccelerators(nullptr, 9109);
    ASSERT_NE(accel, nullptr);
    testsupport::RecordingWindow window([](win::UINT, win::WPARAM, win::LPARAM) { return 0; });
    struct Case {
        win::UINT message;
        win::WPARAM key;
        int command;  // 0: not an accelerator
    };
    const Case cases[] = {
        {0x0106, '?', 104}, {0x0106, '/', 104}, {0x0102, '?', 0},  {0x0106, 'x', 0},
        {0x0102, 'q', 7},   {0x0106, 'q', 0},   {0x0100, 0x70, 8}, {0x0104, 0x70, 0},
        {0x0100, 0x71, 0},  {0x0101, '?', 0},   {0x0200, '?', 0},
    };
    for (const Case& c : cases) {
        window.clear();
        win::MSG msg{window.hwnd(), c.message, c.key, 0, 0};
        EXPECT_EQ(win::TranslateAccelerator(window.hwnd(), accel, &msg), c.command ? 1 : 0)
            << std::hex << c.message << " " << c.key;
        const auto got = window.messages();
        if (c.command) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].message, 0x0111u);
            EXPECT_EQ(got[0].wParam, (win::WPARAM(1) << 16) | win::WPARAM(c.command));
        } else {
            EXPECT_TRUE(got.empty());
        }
    }
    EXPECT_EQ(win::LoadAccelerators(nullptr, 9999), nullptr);
}

TEST(ModuleFileName, ProgramPathFromProcCutToTheBuffer)
{
    char path[4096];
    const win::DWORD n = win::GetModuleFileName(nullptr, path, sizeof path);
    ASSERT_GT(n, 0u);
    const std::string full(path, n);
    EXPECT_EQ(full.front(), '/');
    EXPECT_NE(full.find("WinTests"), std::string::npos);
    EXPECT_EQ(win::GetModuleFileName(win::GetModuleHandle(nullptr), path, sizeof path), n);

    char small[8];
    EXPECT_EQ(win::GetModuleFileName(nullptr, small, sizeof small), 8u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), full.substr(0, 7));

    // A path of exactly the buffer's size does not fit with its terminator.
    const std::string exact(512, 'x');
    win::setModuleFileNameForTesting("/" + exact.substr(1));
    char buffer[512];
    EXPECT_EQ(win::GetModuleFileName(nullptr, buffer, 512), 512u);
    win::setModuleFileNameForTesting("/" + exact.substr(2));
    EXPECT_EQ(win::GetModuleFileName(nullptr, buffer, 512), 511u);
    win::setModuleFileNameForTesting("/opt/x/Brevd");
    EXPECT_EQ(win::GetModuleHandle("Brevd.exe"), win::GetModuleHandle(nullptr));
    EXPECT_EQ(win::GetModuleHandle("brevd"), win::GetModuleHandle(nullptr));
    win::setModuleFileNameForTesting("");
    EXPECT_EQ(win::GetModuleHandle("Brevd.exe"), nullptr);
}
