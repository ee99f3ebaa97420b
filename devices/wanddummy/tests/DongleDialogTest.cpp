#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>

#include "devices/wanddummy/FakeProbeTalvikDlg.h"
#include "devices/wanddummy/TreButtons.h"
#include "devices/wanddummy/WandDummy.h"
#include "devices/wanddummy/WandDummyTwin.h"
#include "platform/mfc/Gui.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Sound.h"
#include "ui/components/tools/CustomButton.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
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
void onDisconnected(uint32_t id) { g_events.push_back("gone " + std::to_string(id)); }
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
        setCB_onDongleDisconnected(&onDisconnected);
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

int openFiles()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Every twin function that answers a code, with harmless arguments.
std::vector<std::pair<const char*, ErrorCode>> everyTwinCall()
{
    static uint32_t value;
    static unsigned short level;
    static unsigned char port[64];
    static NodeType type;
    static ButtonStatus one;
    static ButtonsStatus all;
    static char memory[4];
    BuzzPrms b{440, 1, 10};
    BuzzSequence sequence{&b, 1};
    return {
        {"scanPorts", scanPorts()},
        {"usePort", usePort(reinterpret_cast<const unsigned char*>("COM3"))},
        {"closePort", closePort()},
        {"getUsedPort", getUsedPort(port)},
        {"getDongleId", getDongleId(&value)},
        {"resetDongle", resetDongle()},
        {"startRequestProbeConnection", startRequestProbeConnection(nullptr)},
        {"getNodeType", getNodeType(500, &type)},
        {"readMemory", readMemory(500, 0, 1, memory)},
        {"writeMemory", writeMemory(500, 0, 1, "a")},
        {"getBatteryStatus", getBatteryStatus(500, &level)},
        {"getButtonStatus", getButtonStatus(500, BI_Button0, &one)},
        {"getButtonsStatus", getButtonsStatus(500, &all)},
        {"getAvailableNodesColl", getAvailableNodesColl(&value, 1, &value)},
        {"shutDown", shutDown(500)},
        {"buzz", buzz(500, b)},
        {"buzz_", buzz_(500, &sequence)},
        {"stopBuzz", stopBuzz(500)},
        {"setTimeToShutDown", setTimeToShutDown(500, 1)},
        {"getTimeToShutDown", getTimeToShutDown(500, &value)},
        {"setTimeFromNotificationToShutDown", setTimeFromNotificationToShutDown(500, 1)},
        {"getTimeFromNotificationToShutDown", getTimeFromNotificationToShutDown(500, &value)},
        {"setClickDelay", setClickDelay(500, 1)},
        {"getClickDelay", getClickDelay(500, &value)},
        {"getProbeFmwVer", getProbeFmwVer(500, &value)},
        {"getProbeHdwVer", getProbeHdwVer(500, &value)},
        {"getDongleHdwVer", getDongleHdwVer(&value)},
        {"setProbeConnectionRequestTimeout", setProbeConnectionRequestTimeout(1)},
        {"getProbeConnectionRequestTimeout", getProbeConnectionRequestTimeout(&value)},
        {"listenOnly", listenOnly(500)},
        {"listenAll", listenAll()},
        {"updateProbeFirmware", updateProbeFirmware(500, "f.bin")},
    };
}

}  // namespace

TEST(WandDummyTwin, EveryCallWithoutADialogFindsNoPort)
{
    wanddummy::releaseDialogs();
    for (const auto& call : everyTwinCall()) EXPECT_EQ(call.second, DE_NoPortFound) << call.first;
    EXPECT_EQ(getLibVersion(), 0u);
}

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
    for (const auto& call : everyTwinCall()) EXPECT_EQ(call.second, DE_Busy) << call.first;
    EXPECT_EQ(dialog->isPortUsed(&flag), DE_Busy);
    EXPECT_EQ(dialog->isDonglePlugged(&flag), DE_Busy);
    EXPECT_EQ(dialog->isRequestingProbeConnection(&flag), DE_Busy);
    EXPECT_EQ(dialog->isConnectionWireless(&flag), DE_Busy);
    EXPECT_EQ(dialog->isNodeAvailable(500, &flag), DE_Busy);
    EXPECT_EQ(dialog->enableBuzzer(500, true), DE_Busy);
    EXPECT_EQ(dialog->isBuzzIntensityValid(500, 1.0f, &flag), DE_Busy);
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

// An id equal to the dongle's is the dongle, whatever the probe's id; the
// "WireFull" box means a wired connection.
TEST_F(DongleDialog, DongleIdWinsOverAnEqualProbeIdAndWireFullIsWired)
{
    EXPECT_EQ(scanPorts(), DE_Success);
    check(8012, true);  // awake
    SetDlgItemText(dialog->m_hWnd, 8003, "100");
    NodeType type = NT_Probe;
    EXPECT_EQ(getNodeType(100, &type), DE_Success);
    EXPECT_EQ(type, NT_Dongle);
    char buffer[4] = {};
    EXPECT_EQ(readMemory(100, 0, 1, buffer), DE_NotAProbe);
    EXPECT_EQ(listenOnly(100), DE_NotAProbe);
    bool available = false;
    EXPECT_EQ(dialog->isNodeAvailable(100, &available), DE_Success);
    EXPECT_TRUE(available);
    check(8012, false);  // the dongle answers even with the probe asleep
    EXPECT_EQ(dialog->isNodeAvailable(100, &available), DE_Success);
    EXPECT_TRUE(available);

    bool wireless = false;
    for (const bool wired : {false, true}) {
        SCOPED_TRACE(wired);
        check(8019, wired);
        EXPECT_EQ(dialog->isConnectionWireless(&wireless), DE_Success);
        EXPECT_EQ(wireless, !wired);
    }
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
    testsupport::expectMatchesReference(testsupport::grabWindow(dialog->m_hWnd), "dongles-and-probes", {0, 8});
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

TEST_F(DongleDialog, DisConnectRemovesAListedDongleOnly)
{
    SendDlgItemMessage(dialog->m_hWnd, 8002, BM_CLICK, 0, 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"dongle 100", "gone 100"}));
    EXPECT_EQ(SendDlgItemMessage(dialog->m_hWnd, 8014, CB_GETCOUNT, 0, 0), 0);
    EXPECT_TRUE(boxes.empty());
    SendDlgItemMessage(dialog->m_hWnd, 8002, BM_CLICK, 0, 0);
    EXPECT_EQ(g_events.size(), 2u);
    EXPECT_EQ(boxes, std::vector<std::string>{"Must connect before disconnecting"});
    EXPECT_EQ(scanPorts(), DE_NoPortFound);
}

TEST_F(DongleDialog, UpdateDataFalseMessagePushesTheMembers)
{
    // The typed text was never pulled: the message puts the members back.
    SetDlgItemText(dialog->m_hWnd, 8000, "77");
    check(8017, true);
    PostMessage(dialog->m_hWnd, RegisterWindowMessage("TOLVANE_UPDATEDATA3_FALSE"), 0, 0);
    testsupport::settleGui();
    char text[32];
    GetDlgItemText(dialog->m_hWnd, 8000, text, sizeof text);
    EXPECT_STREQ(text, "100");
    EXPECT_FALSE(checked(8017));
    EXPECT_EQ(SendMessage(dialog->m_hWnd, RegisterWindowMessage("TOLVANE_UPDATEDATA3_FALSE"), 0, 0), 0);
}

TEST_F(DongleDialog, StripClickedAndHeldWithTheMouse)
{
    timekeep::ManualClock clock;
    testsupport::InputDriver mouse;
    check(8012, true);  // awake
    TreButtons* strip = dialog->strip();
    ASSERT_TRUE(strip);
    auto centre = [](HWND button) {
        RECT r;
        GetClientRect(button, &r);
        return POINT{r.right / 2, r.bottom / 2};
    };
    const HWND measure = strip->button(1)->GetHandle(), cancel = strip->button(2)->GetHandle();
    mouse.click(measure, centre(measure));
    clock.advance(1000);
    testsupport::settleGui();
    EXPECT_EQ(g_events, (std::vector<std::string>{"dongle 100", "button 500 010 111"}));
    mouse.press(cancel, centre(cancel));
    clock.advance(499);
    testsupport::settleGui();
    EXPECT_EQ(g_events.size(), 2u);
    clock.advance(1);
    testsupport::settleGui();
    EXPECT_EQ(g_events.back(), "button 500 002 110");
    mouse.release(cancel, centre(cancel));
    clock.advance(1000);
    testsupport::settleGui();
    EXPECT_EQ(g_events, (std::vector<std::string>{"dongle 100", "button 500 010 111", "button 500 002 110",
                                                  "button 500 003 111"}));
}

TEST_F(DongleDialog, PortNamesAndOutputPointers)
{
    struct Port {
        const char* name;
        ErrorCode code;
    } ports[] = {{"COM7", DE_Success}, {"COM1234", DE_Success}, {"COM12345", DE_PortNotOpened}, {nullptr, DE_PortNotOpened}};
    for (const Port& p : ports) {
        SCOPED_TRACE(p.name ? p.name : "null");
        EXPECT_EQ(usePort(reinterpret_cast<const unsigned char*>(p.name)), p.code);
    }
    unsigned char used[64];
    EXPECT_EQ(getUsedPort(used), DE_Success);
    EXPECT_STREQ(reinterpret_cast<char*>(used), "COM1234");  // the refused names left it alone

    check(8012, true);
    bool flag;
    float a, c;
    unsigned char threshold;
    BuzzPrms buzz{440, 1, 1};
    const std::pair<const char*, ErrorCode> nulls[] = {
        {"getUsedPort", getUsedPort(nullptr)},
        {"getDongleId", getDongleId(nullptr)},
        {"getNodeType", getNodeType(500, nullptr)},
        {"getBatteryStatus", getBatteryStatus(500, nullptr)},
        {"getButtonStatus", getButtonStatus(500, BI_Button0, nullptr)},
        {"getButtonsStatus", getButtonsStatus(500, nullptr)},
        {"getAvailableNodesColl", getAvailableNodesColl(nullptr, 4, nullptr)},
        {"buzz_", buzz_(500, nullptr)},
        {"getTimeToShutDown", getTimeToShutDown(500, nullptr)},
        {"getProbeFmwVer", getProbeFmwVer(500, nullptr)},
        {"getDongleHdwVer", getDongleHdwVer(nullptr)},
        {"getProbeConnectionRequestTimeout", getProbeConnectionRequestTimeout(nullptr)},
        {"isPortUsed", dialog->isPortUsed(nullptr)},
        {"isListeningAll", dialog->isListeningAll(&flag, nullptr)},
        {"getBuzzFrequencyRange", dialog->getBuzzFrequencyRange(500, &a, nullptr, &c)},
        {"isBuzzDurationValid", dialog->isBuzzDurationValid(500, 1.0f, nullptr)},
        {"setLowBatteryBuzzPrms", dialog->setLowBatteryBuzzPrms(500, 33, nullptr, 5.0f)},
        {"getLowBatteryBuzzPrms", dialog->getLowBatteryBuzzPrms(500, &threshold, &buzz, nullptr)},
    };
    for (const auto& n : nulls) EXPECT_EQ(n.second, DE_Failure) << n.first;
}

TEST_F(DongleDialog, MemoryImageIsClosedOnEveryPath)
{
    testsupport::TempDir dir;
    const std::string image = dir / "short.img";
    std::ofstream(image, std::ios::binary) << std::string(100, 'x');
    EXPECT_EQ(scanPorts(), DE_Success);
    check(8012, true);
    ASSERT_TRUE(mfc::dropFiles(dialog->m_hWnd, {image}));
    testsupport::settleGui();
    const int before = openFiles();
    char buffer[64];
    EXPECT_EQ(readMemory(500, 90, 20, buffer), DE_NoAnswer);  // short read
    EXPECT_EQ(readMemory(500, 0, 10, buffer), DE_Success);
    EXPECT_EQ(readMemory(500, 0, 10, nullptr), DE_Failure);
    EXPECT_EQ(writeMemory(500, 0, 10, nullptr), DE_Failure);
    EXPECT_EQ(writeMemory(500, 4000, 4, "abcd"), DE_Success);  // grows the image
    EXPECT_EQ(readMemory(500, 4000, 4, buffer), DE_Success);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(readMemory(500, 4090, 10, buffer), DE_RangeOutOfMemory);
    ASSERT_EQ(std::remove(image.c_str()), 0);
    EXPECT_EQ(readMemory(500, 0, 1, buffer), DE_NoAnswer);  // cannot open
    EXPECT_EQ(writeMemory(500, 0, 1, "z"), DE_Success);     // made again
    EXPECT_EQ(openFiles(), before);
}

TEST_F(DongleDialog, OkAndCloseHideTheDialog)
{
    ShowWindow(dialog->m_hWnd, SW_SHOW);
    SendDlgItemMessage(dialog->m_hWnd, IDOK, BM_CLICK, 0, 0);
    testsupport::settleGui();
    ASSERT_TRUE(IsWindow(dialog->m_hWnd));
    EXPECT_FALSE(IsWindowVisible(dialog->m_hWnd));
    EXPECT_TRUE(dialog->strip());
    ShowWindow(dialog->m_hWnd, SW_SHOW);
    SendMessage(dialog->m_hWnd, WM_CLOSE, 0, 0);
    testsupport::settleGui();
    ASSERT_TRUE(IsWindow(dialog->m_hWnd));
    EXPECT_FALSE(IsWindowVisible(dialog->m_hWnd));
    EXPECT_FALSE(dialog->strip());  // the strip goes with the close
    EXPECT_EQ(get_wandDummy(), dialog);
    EXPECT_EQ(scanPorts(), DE_Success);  // the twin still answers from the controls
    dialog->OnRangeClickButton(1);       // no strip, the members still work
    EXPECT_EQ(g_events.back().substr(0, 8), "wake 500");
}
