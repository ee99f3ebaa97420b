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

TEST(EyeMockDlg, WidgetTreeFollowsTheTemplate)
{
    EyeMockDlg dialog;
    char text[256];
    GetWindowText(dialog.m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "Sensor Simulator");
    RECT client;
    GetClientRect(dialog.m_hWnd, &client);
    RECT size{0, 0, 280, 89};
    MapDialogRect(dialog.m_hWnd, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    struct Control {
        int id;
        std::string className, text;
        RECT units;  // x, y, width, height in dialog units
    };
    const std::vector<Control> expected = {
        {IDOK, "BUTTON", "OK", {223, 7, 50, 14}},
        {8100, "BUTTON", "Connected Sensor", {18, 12, 87, 10}},
        {0xFFFF, "STATIC", "@ phys", {122, 13, 25, 8}},
        {8015, "EDIT", "0", {151, 10, 40, 14}},  // the address member, pushed
        {0xFFFF, "STATIC", "data", {113, 25, 16, 8}},
        {8101, "EDIT", "", {7, 34, 266, 14}},
        {0xFFFF, "STATIC", "temperature", {104, 52, 41, 8}},
        {8102, "EDIT", "", {7, 60, 266, 14}},
    };
    std::vector<HWND> children;
    for (HWND c = GetWindow(dialog.m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    ASSERT_EQ(children.size(), expected.size());
    const HDC dc = GetDC(dialog.m_hWnd);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Control& e = expected[i];
        SCOPED_TRACE(e.text.empty() ? std::to_string(e.id) : e.text);
        const HWND c = children[i];
        EXPECT_EQ(GetDlgCtrlID(c), e.id);
        GetClassName(c, text, sizeof text);
        EXPECT_STRCASEEQ(text, e.className.c_str());
        GetWindowText(c, text, sizeof text);
        EXPECT_EQ(std::string(text), e.text);
        RECT r;
        GetWindowRect(c, &r);
        POINT topLeft{r.left, r.top};
        ScreenToClient(dialog.m_hWnd, &topLeft);
        RECT units{e.units.left, e.units.top, e.units.left + e.units.right, e.units.top + e.units.bottom};
        MapDialogRect(dialog.m_hWnd, &units);
        EXPECT_EQ(topLeft.x, units.left);
        EXPECT_EQ(topLeft.y, units.top);
        EXPECT_EQ(r.right - r.left, units.right - units.left);
        EXPECT_EQ(r.bottom - r.top, units.bottom - units.top);
        // The template's font, and the label fits its box in it.
        const auto font = reinterpret_cast<HFONT>(SendMessage(c, WM_GETFONT, 0, 0));
        ASSERT_TRUE(font);
        LOGFONT lf;
        ASSERT_TRUE(GetObject(font, sizeof lf, &lf));
        EXPECT_STREQ(lf.lfFaceName, "MS Shell Dlg");
        EXPECT_EQ(lf.lfHeight, -11);
        if (e.className == "STATIC") {
            const HGDIOBJ old = SelectObject(dc, font);
            SIZE extent;
            GetTextExtentPoint32(dc, e.text.c_str(), static_cast<int>(e.text.size()), &extent);
            SelectObject(dc, old);
            EXPECT_LE(extent.cx, units.right - units.left);
        }
    }
    ReleaseDC(dialog.m_hWnd, dc);
    EXPECT_EQ(SendMessage(dialog.m_hWnd, WM_GETFONT, 0, 0), SendDlgItemMessage(dialog.m_hWnd, IDOK, WM_GETFONT, 0, 0));
}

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
    testsupport::expectMatchesReference(testsupport::grabWindow(dialog.m_hWnd), "sensor-simulator", {0, 8});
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
    const std::string bvi = touch((dir / "a.bvi")), ic1 = touch(dir / "a.ic1"), ic0 = touch(dir / "a.ic0");
    const std::string csv = touch((dir / "t.csv")), upper = touch((dir / "b.BVI"));
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> calls;
        std::string data, temp;
    } cases[] = {
        {{bvi}, {"data"}, bvi, ""},
        {{ic0}, {"data"}, ic0, ""},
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
