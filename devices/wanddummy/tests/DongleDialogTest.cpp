#include <gtest/gtest.h>

#include <fstream>

#include "devices/wanddummy/FakeProbeTalvikDlg.h"
#include "devices/wanddummy/TreButtons.h"
#include "devices/wanddummy/WandDummy.h"
#include "devices/wanddummy/WandDummyTwin.h"
#include "platform/mfc/Gui.h"
#include "platform/win/Sound.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"

namespace {

std::vector<std::string> g_events;

void onConnected(uint32_t id) { g_events.push_back("dongle " + std::to_string(id)); }
void onProbe(uint32_t id, void* user) { g_events.push_back("probe " + std::to_string(id) + (user ? " user" : "")); }
void onButtonEvent(uint32_t id, ButtonsEvents e, ButtonsStatus s)
{
    g_events.push_back("button " + std::to_string(id) + " " + std::to_string(e.button[0]) + std::to_string(e.button[1]) +
                       std::to_string(e.button[2]) + " " + std::to_string(s.button[0]) + std::to_string(s.button[1]) +
                       std::to_string(s.button[2]));
}
void onWake(uint32_t id, ButtonsEvents e, ButtonsStatus s)
{
    g_events.push_back("wake " + std::to_string(id) + " " + std::to_string(e.button[0]) + std::to_string(e.button[1]) +
                       std::to_string(e.button[2]) + " " + std::to_string(s.button[0]) + std::to_string(s.button[1]) +
                       std::to_string(s.button[2]));
}

// A dialog with dongle 100 connected, probe 500, port taken.
struct DongleDialog : ::testing::Test {
    void SetUp() override
    {
        g_events.clear();
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        create_wandDummy();
        dialog = get_wandDummy();
        ASSERT_TRUE(dialog);
        setCB_onDongleConnected(&onConnected);
        setCB_onProbeConnected(&onProbe);
        setCB_onButton(&onButtonEvent);
        setCB_onProbeWakeUp(&onWake);
        SetDlgItemText(dialog->m_hWnd, 8000, "100");
        SetDlgItemText(dialog->m_hWnd, 8003, "500");
        SendDlgItemMessage(dialog->m_hWnd, 8001, BM_CLICK, 0, 0);
    }
    void TearDown() override
    {
        wanddummy::releaseDialogs();
        mfc::setMessageBoxResponder(nullptr);
    }
    void check(int id, bool on) { SendDlgItemMessage(dialog->m_hWnd, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
    bool checked(int id) { return SendDlgItemMessage(dialog->m_hWnd, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    CFakeProbeTalvikDlg* dialog = nullptr;
    std::vector<std::string> boxes;
};

}  // namespace

TEST(WandDummyTwin, WithoutADialog)
{
    wanddummy::releaseDialogs();
    uint32_t value = 0;
    unsigned char port[64];
    EXPECT_EQ(getLibVersion(), 0u);
    EXPECT_EQ(scanPorts(), DE_NoPortFound);
    EXPECT_EQ(getUsedPort(port), DE_NoPortFound);
    EXPECT_EQ(getDongleId(&value), DE_NoPortFound);
    EXPECT_EQ(readMemory(1, 0, 0, nullptr), DE_NoPortFound);
    EXPECT_EQ(listenAll(), DE_NoPortFound);
    setCB_onButton(&onButtonEvent);  // nothing to store it in
}

TEST_F(DongleDialog, ConnectTwiceShowsTheBoxOnceAndFiresOnce)
{
    SendDlgItemMessage(dialog->m_hWnd, 8001, BM_CLICK, 0, 0);
    EXPECT_EQ(g_events, std::vector<std::string>{"dongle 100"});
    EXPECT_EQ(boxes, std::vector<std::string>{"Must disconnect before reconnecting"});
    EXPECT_EQ(SendDlgItemMessage(dialog->m_hWnd, 8014, CB_GETCOUNT, 0, 0), 1);
}

TEST_F(DongleDialog, InUseMakesEveryCallBusy)
{
    check(8017, true);
    uint32_t value = 0;
    bool flag = false;
    unsigned short level = 0;
    BuzzPrms b{440, 1, 10};
    EXPECT_EQ(scanPorts(), DE_Busy);
    EXPECT_EQ(usePort(reinterpret_cast<const unsigned char*>("COM3")), DE_Busy);
    EXPECT_EQ(closePort(), DE_Busy);
    EXPECT_EQ(getDongleId(&value), DE_Busy);
    EXPECT_EQ(getBatteryStatus(500, &level), DE_Busy);
    EXPECT_EQ(buzz(500, b), DE_Busy);
    EXPECT_EQ(dialog->isPortUsed(&flag), DE_Busy);
    EXPECT_EQ(dialog->isBuzzerEnabled(500, &flag), DE_Busy);
    EXPECT_EQ(getLibVersion(), 0u);
}

TEST_F(DongleDialog, GuardsAndResults)
{
    testsupport::TempDir dir;
    const std::string image = dir / "probe.img";
    std::ofstream(image, std::ios::binary) << std::string(4096, '\0');
    // Scanning: none, one (port "COM12"), two dongles.
    EXPECT_EQ(scanPorts(), DE_Success);
    char port[64];
    GetDlgItemText(dialog->m_hWnd, 8016, port, sizeof port);
    EXPECT_STREQ(port, "COM12");
    unsigned char used[64];
    EXPECT_EQ(getUsedPort(used), DE_Success);
    EXPECT_STREQ(reinterpret_cast<char*>(used), "COM12");
    EXPECT_EQ(usePort(reinterpret_cast<const unsigned char*>("COM12345")), DE_PortNotOpened);
    NodeType type = NT_Dongle;
    EXPECT_EQ(getNodeType(401, &type), DE_Success);
    EXPECT_EQ(type, NT_Probe);
    EXPECT_EQ(getNodeType(400, &type), DE_Success);
    EXPECT_EQ(type, NT_Dongle);
    check(8012, true);  // awake
    ASSERT_TRUE(mfc::dropFiles(dialog->m_hWnd, {image}));
    testsupport::settleGui();
    EXPECT_EQ(dialog->memoryImagePath(), image);
    char buffer[4] = {};
    struct Case {
        uint32_t address, size;
        ErrorCode code;
    } reads[] = {{4096, 0, DE_Success}, {4096, 1, DE_RangeOutOfMemory}, {4097, 0, DE_AddressOutOfMemory},
                 {0xFFFFFFFF, 2, DE_AddressOutOfMemory}, {1, 0xFFFFFFFF, DE_RangeOutOfMemory}};
    for (const Case& c : reads) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(readMemory(500, c.address, c.size, buffer), c.code);
    }
    EXPECT_EQ(writeMemory(500, 10, 3, "abc"), DE_Success);
    EXPECT_EQ(readMemory(500, 10, 3, buffer), DE_Success);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(readMemory(100, 0, 1, buffer), DE_NotAProbe);
    EXPECT_EQ(readMemory(7, 0, 1, buffer), DE_UnknownNode);
    BuzzPrms loud{32768, 1, 1};
    EXPECT_EQ(buzz(500, loud), DE_BuzzOutOfRange);
    BuzzPrms low{750, 10, 10};
    EXPECT_EQ(dialog->setLowBatteryBuzzPrms(500, 33, &low, 7.0f), static_cast<ErrorCode>(9));
    EXPECT_EQ(dialog->setLowBatteryBuzzPrms(500, 101, &low, 5.0f), DE_BadThreshold);
    bool valid = true;
    EXPECT_EQ(dialog->isBuzzFrequencyValid(500, 36.0f, &valid), DE_Success);
    EXPECT_FALSE(valid);
    EXPECT_EQ(listenOnly(600), DE_Success);
    EXPECT_EQ(listenOnly(600), DE_ListeningToOne);
    EXPECT_EQ(startRequestProbeConnection(&valid), DE_Success);
    EXPECT_EQ(startRequestProbeConnection(&valid), DE_RequestRunning);
    check(8012, false);
    EXPECT_EQ(readMemory(500, 0, 1, buffer), DE_NoAnswer);
    SetDlgItemText(dialog->m_hWnd, 8000, "101");
    SendDlgItemMessage(dialog->m_hWnd, 8001, BM_CLICK, 0, 0);
    EXPECT_EQ(scanPorts(), DE_SeveralPortsFound);
}

TEST_F(DongleDialog, AttachClearsTheRequestAndGivesTheUserData)
{
    EXPECT_EQ(scanPorts(), DE_Success);
    int user = 0;
    EXPECT_EQ(startRequestProbeConnection(&user), DE_Success);
    EXPECT_TRUE(checked(8020));
    SendDlgItemMessage(dialog->m_hWnd, 8004, BM_CLICK, 0, 0);
    EXPECT_FALSE(checked(8020));
    EXPECT_EQ(g_events.back(), "probe 500 user");
}

TEST_F(DongleDialog, StripWakesTheProbeThenSendsButtons)
{
    dialog->OnRangeClickButton(1);
    EXPECT_TRUE(checked(8012));
    dialog->OnRangePushButton(2);
    dialog->OnRangeUnpushButton(2);
    EXPECT_EQ(g_events, (std::vector<std::string>{"dongle 100", "wake 500 010 111", "button 500 002 110",
                                                  "button 500 003 111"}));
    EXPECT_EQ(scanPorts(), DE_Success);
    EXPECT_EQ(listenOnly(600), DE_Success);
    dialog->OnRangeClickButton(0);
    EXPECT_EQ(g_events.size(), 4u);
    testsupport::saveScreenshot(testsupport::grabWindow(dialog->m_hWnd));
}

TEST_F(DongleDialog, StripOfButtons)
{
    TreButtons* strip = dialog->strip();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->fontHeight(), 14);
    const QImage image = testsupport::grabWindow(strip->GetHandle());
    EXPECT_EQ(testsupport::pixelAt(image, 2, 2), RGB(221, 227, 228));
    testsupport::saveScreenshot(image);
    mfc::setScreenDpi(120);
    TreButtons large(dialog->m_hWnd, 0, 0, 300, 25);
    mfc::setScreenDpi(96);
    EXPECT_EQ(large.fontHeight(), 11);
}

TEST_F(DongleDialog, BuzzesPlayInOrder)
{
    EXPECT_EQ(scanPorts(), DE_Success);
    check(8012, true);
    win::clearToneLog();
    BuzzPrms seq[2] = {{440, 5, 2}, {880, 5, 3}};
    BuzzSequence s{seq, 2};
    EXPECT_EQ(buzz_(500, &s), DE_Success);
    testsupport::settleGui();
    EXPECT_EQ(win::toneLog(), (std::vector<win::Tone>{{440, 2}, {880, 3}}));
}
