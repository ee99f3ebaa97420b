#include <gtest/gtest.h>

#include <fstream>

#include "devices/wanddummy/EyeMockDlg.h"
#include "devices/wanddummy/WandDummy.h"
#include "platform/mfc/Gui.h"
#include "platform/timekeep/Clock.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"

namespace {

struct SensorReceiver : EyeMockDlgCB {
    std::vector<std::string> calls;
    void notifyDeviceFound(bool found, int address) override
    {
        calls.push_back("found " + std::to_string(found) + " " + std::to_string(address));
    }
    void onNotifyDisconnected() override { calls.push_back("disconnected"); }
    void onDataFileChanged() override { calls.push_back("data"); }
    void onTempFileChanged() override { calls.push_back("temp"); }
};

std::string touch(const std::string& path)
{
    std::ofstream(path) << "x";
    return path;
}

}  // namespace

TEST(EyeMockDlg, FindAnswerComesOnceASecondAfterTheLastAsk)
{
    timekeep::ManualClock clock;
    EyeMockDlg dialog;
    SensorReceiver receiver;
    dialog.setCB(&receiver);
    RECT r;
    GetWindowRect(dialog.m_hWnd, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    SetDlgItemText(dialog.m_hWnd, 8015, "12");
    SendDlgItemMessage(dialog.m_hWnd, 8100, BM_SETCHECK, BST_CHECKED, 0);
    dialog.postFindDevice();
    clock.advance(500);
    dialog.postFindDevice();
    clock.advance(999);
    testsupport::settleGui();
    EXPECT_TRUE(receiver.calls.empty());
    clock.advance(1);
    testsupport::settleGui();
    clock.advance(3000);
    testsupport::settleGui();
    EXPECT_EQ(receiver.calls, std::vector<std::string>{"found 1 12"});
    EXPECT_TRUE(dialog.isConnectedOn());
    testsupport::saveScreenshot(testsupport::grabWindow(dialog.m_hWnd));
}

TEST(EyeMockDlg, UncheckingReportsAtOnceAndFreesTheAddress)
{
    EyeMockDlg dialog;
    SensorReceiver receiver;
    dialog.setCB(&receiver);
    const HWND box = GetDlgItem(dialog.m_hWnd, 8100);
    SendMessage(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(receiver.calls.empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, 8015)));
    SendMessage(box, BM_CLICK, 0, 0);
    EXPECT_EQ(receiver.calls, std::vector<std::string>{"disconnected"});
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, 8015)));
}

TEST(EyeMockDlg, DroppedFiles)
{
    testsupport::TempDir dir;
    const std::string bvi = touch((dir / "a.bvi")), ic1 = touch(dir / "a.ic1");
    const std::string csv = touch((dir / "t.csv")), upper = touch((dir / "b.BVI"));
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> calls;
        std::string data, temp;
    } cases[] = {
        {{bvi}, {"data"}, bvi, ""},
        {{ic1}, {"data"}, ic1, ""},
        {{csv}, {"temp"}, "", csv},
        {{upper}, {}, "", ""},
        {{(dir / "missing.csv")}, {}, "", ""},
        {{bvi, csv}, {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.front());
        EyeMockDlg dialog;
        SensorReceiver receiver;
        dialog.setCB(&receiver);
        ASSERT_TRUE(mfc::dropFiles(dialog.m_hWnd, c.files));
        testsupport::settleGui();
        EXPECT_EQ(receiver.calls, c.calls);
        EXPECT_EQ(dialog.getDataFileName(), c.data);
        EXPECT_EQ(dialog.getTempFileName(), c.temp);
        char text[512];
        GetDlgItemText(dialog.m_hWnd, 8101, text, sizeof text);
        EXPECT_EQ(std::string(text), c.data);
    }
}

TEST(EyeMockDlg, TypedNameCountsAtTheNextPull)
{
    EyeMockDlg dialog;
    SensorReceiver receiver;
    dialog.setCB(&receiver);
    SetDlgItemText(dialog.m_hWnd, 8101, "typed.bvi");
    EXPECT_EQ(dialog.getDataFileName(), "");
    EXPECT_TRUE(receiver.calls.empty());
    SendDlgItemMessage(dialog.m_hWnd, 8100, BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.getDataFileName(), "typed.bvi");
}
