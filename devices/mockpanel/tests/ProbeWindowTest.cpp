#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <strings.h>

#include "devices/mockpanel/OmbrelProbeDlg.h"
#include "platform/mfc/Gui.h"
#include "platform/timekeep/Clock.h"
#include "ui/components/tools/CustomButton.h"
#include "testing/GuiTestSupport.h"

using namespace win;

namespace {

struct Recorder : ProbeHandlerCB {
    std::vector<std::string> events;
    static std::string record(const char* kind, unsigned long id, ButtonsStatus s, ButtonsEvents e)
    {
        std::string r = std::string(kind) + " " + std::to_string(id) + " ";
        for (auto v : e.button) r += std::to_string(v);
        r += "/";
        for (auto v : s.button) r += std::to_string(v);
        return r;
    }
    void onWakeUp(unsigned long id, ButtonsStatus s, ButtonsEvents e) override { events.push_back(record("wake", id, s, e)); }
    void onButton(unsigned long id, ButtonsStatus s, ButtonsEvents e) override { events.push_back(record("button", id, s, e)); }
    void onShutdown(unsigned long id) override { events.push_back("shutdown " + std::to_string(id)); }
    void onLowBattery(unsigned long id, unsigned short level) override
    {
        events.push_back("battery " + std::to_string(id) + " " + std::to_string(level));
    }
    void onAttachement(unsigned long id) override { events.push_back("attach " + std::to_string(id)); }
    void onAttachementFailed() override { events.push_back("attach failed"); }
};

struct ProbeWindow : ::testing::Test {
    void SetUp() override
    {
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        dlg = std::make_unique<OmbrelProbeDlg>();
        dlg->setCB(cb);
        dlg->listenAllItems();
        typeId("42");
    }
    void TearDown() override
    {
        dlg.reset();
        mfc::setMessageBoxResponder(nullptr);
    }
    HWND edit() const
    {
        for (HWND c = GetWindow(dlg->GetHandle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char cls[32] = {};
            GetClassName(c, cls, sizeof cls);
            if (strcasecmp(cls, "EDIT") == 0) return c;
        }
        return nullptr;
    }
    // The buttons' windows carry no control id of their own; the id lives in
    // the button object the window's user data points to.
    HWND button(int id) const
    {
        for (HWND c = GetWindow(dlg->GetHandle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char cls[32] = {};
            GetClassName(c, cls, sizeof cls);
            const LONG_PTR self = GetWindowLongPtr(c, GWLP_USERDATA);
            if (!self) continue;
            if (strcmp(cls, "CustomButtonClass") == 0 &&
                reinterpret_cast<CustomButton*>(self)->GetId() == static_cast<UINT>(id))
                return c;
            if (strcmp(cls, "CustomPushButtonClass") == 0 &&
                reinterpret_cast<CustomPushButton*>(self)->GetId() == static_cast<UINT>(id))
                return c;
        }
        return nullptr;
    }
    void typeId(const char* text) { SetWindowText(edit(), text); }
    void command(int id, int code)
    {
        SendMessage(dlg->GetHandle(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), 0);
        testsupport::settleGui();
    }

    timekeep::ManualClock clock;
    boost::shared_ptr<Recorder> cb = boost::make_shared<Recorder>();
    std::unique_ptr<OmbrelProbeDlg> dlg;
    std::vector<std::string> boxes;
};

}  // namespace

TEST_F(ProbeWindow, WindowAndControlsStandWhereTheyShould)
{
    HWND hwnd = dlg->GetHandle();
    char title[64] = {};
    GetWindowText(hwnd, title, sizeof title);
    EXPECT_STREQ(title, "OmbrelProbeDlg Simulation");
    RECT wr;
    GetWindowRect(hwnd, &wr);
    EXPECT_EQ(wr.right - wr.left, 380);
    EXPECT_EQ(wr.bottom - wr.top, 230);
    EXPECT_TRUE(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(GetWindowLongPtr(hwnd, GWL_STYLE) & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    // Buttons centred where asked, by control id.
    const struct {
        int id, cx, cy;
        bool enabled;
    } buttons[] = {{5, 70, 27, false}, {4, 190, 27, false}, {3, 310, 27, false},
                   {0, 70, 77, true},  {1, 190, 77, true},  {2, 310, 77, true}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        HWND child = button(b.id);
        ASSERT_TRUE(child);
        RECT r;
        GetWindowRect(child, &r);
        POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ScreenToClient(hwnd, &centre);
        EXPECT_NEAR(centre.x, b.cx, 1);
        EXPECT_NEAR(centre.y, b.cy, 1);
        EXPECT_EQ(IsWindowEnabled(child) != 0, b.enabled);
    }
    RECT er;
    GetWindowRect(edit(), &er);
    POINT tl{er.left, er.top};
    ScreenToClient(hwnd, &tl);
    EXPECT_EQ(tl.x, 20);
    EXPECT_EQ(tl.y, 150);
    EXPECT_EQ(er.right - er.left, 350);
    testsupport::expectMatchesReference(testsupport::grabWindow(hwnd), "probe-window", {0, 8});
}

TEST_F(ProbeWindow, FirstEventWakesTheProbeAndStandByPutsItToSleep)
{
    command(1, 0);
    command(1, 0);
    command(3, 0);
    command(0, 0);
    command(4, 0);
    EXPECT_EQ(cb->events, (std::vector<std::string>{"wake 42 010/111", "button 42 010/111", "shutdown 42",
                                                     "wake 42 100/111", "battery 42 70"}));
    EXPECT_TRUE(dlg->isProbeDefined());
}

TEST_F(ProbeWindow, MeasureClickHoldAndReleaseThroughTheButton)
{
    command(0, 0);  // awake
    cb->events.clear();
    HWND measure = button(1);
    ASSERT_TRUE(measure);
    SendMessage(measure, WM_LBUTTONDOWN, 0, 0);
    clock.advance(200);
    testsupport::settleGui();
    SendMessage(measure, WM_LBUTTONUP, 0, 0);
    testsupport::settleGui();
    SendMessage(measure, WM_LBUTTONDOWN, 0, 0);
    clock.advance(500);
    testsupport::settleGui();
    SendMessage(measure, WM_LBUTTONUP, 0, 0);
    testsupport::settleGui();
    EXPECT_EQ(cb->events,
              (std::vector<std::string>{"button 42 010/111", "button 42 020/101", "button 42 030/111"}));
}

TEST_F(ProbeWindow, BadIdsGiveTheMessageBoxAndNoEvent)
{
    for (const char* text : {"", " 42", "42 ", "+42", "-1", "4x", "4294967296"}) {
        SCOPED_TRACE(text);
        boxes.clear();
        typeId(text);
        command(0, 0);
        EXPECT_EQ(boxes, std::vector<std::string>{"Incorrect Probe Id for event"});
    }
    EXPECT_TRUE(cb->events.empty());
    EXPECT_FALSE(dlg->isProbeDefined());
    typeId("4294967295");
    command(4, 0);
    EXPECT_EQ(cb->events, std::vector<std::string>{"battery 4294967295 70"});
}

TEST_F(ProbeWindow, ExclusiveListeningHearsOnlyTheCurrentProbe)
{
    dlg->listenExcl(7);
    command(0, 0);
    EXPECT_TRUE(cb->events.empty());
    dlg->listenAllItems();
    command(0, 0);
    EXPECT_EQ(cb->events, std::vector<std::string>{"wake 42 100/111"});
}

TEST_F(ProbeWindow, AttachmentFailsAfterFiveSeconds)
{
    HWND attach = button(5);
    ASSERT_TRUE(attach);
    dlg->attachProbeToDongle();
    EXPECT_TRUE(IsWindowEnabled(attach));
    clock.advance(4900);
    testsupport::settleGui();
    EXPECT_TRUE(cb->events.empty());
    clock.advance(100);
    testsupport::settleGui();
    EXPECT_EQ(cb->events, std::vector<std::string>{"attach failed"});
    EXPECT_FALSE(IsWindowEnabled(attach));
    dlg->attachProbeToDongle();
    command(5, 0);
    clock.advance(6000);
    testsupport::settleGui();
    EXPECT_EQ(cb->events, (std::vector<std::string>{"attach failed", "attach 42"}));
}

TEST_F(ProbeWindow, LampsAndMarkerByPixels)
{
    HWND hwnd = dlg->GetHandle();
    // Client points: the lamp's centre, and a corner of the marker that no
    // button overlaps and the "X" does not reach.
    POINT lampCentre{63 + 7, 37 + 7}, markerPoint{25, 125};
    ClientToScreen(hwnd, &lampCentre);
    ClientToScreen(hwnd, &markerPoint);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    const auto at = [&](POINT p) {
        return testsupport::pixelAt(testsupport::grabWindow(hwnd), p.x - wr.left, p.y - wr.top);
    };
    EXPECT_EQ(at(lampCentre), RGB(160, 160, 160));
    dlg->notifyMeasured(true);
    EXPECT_EQ(at(lampCentre), RGB(0, 192, 0));
    clock.advance(2000);
    dlg->notifyMeasured(false);
    clock.advance(2500);
    EXPECT_EQ(at(lampCentre), RGB(255, 0, 0));
    clock.advance(500);
    EXPECT_EQ(at(lampCentre), RGB(160, 160, 160));
    dlg->listenExcl(42);
    EXPECT_EQ(at(markerPoint), RGB(255, 128, 0));
    testsupport::saveScreenshot(testsupport::grabWindow(hwnd), "exclusive");
    dlg->listenAllItems();
    EXPECT_EQ(at(markerPoint), RGB(221, 227, 228));
}

TEST_F(ProbeWindow, CloseBoxOnlyHides)
{
    SendMessage(dlg->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(dlg->GetHandle()));
    EXPECT_FALSE(IsWindowVisible(dlg->GetHandle()));
    command(0, 0);
    EXPECT_EQ(cb->events.size(), 1u);
}
