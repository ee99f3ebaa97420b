// The stylus program's dialog against a simulated radio dongle on COM5 (the
// other ports lead nowhere) with a probe of known ranges, parameters and
// memory, on the manual clock: connecting, the probe seen, its buttons and
// the dongle's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include "tools/stylusprefs/DongleCallbacks.h"
#include "tools/stylusprefs/StylusPictures.h"
#include "tools/stylusprefs/tests/StylusDialogFixture.h"
#include "tools/wanddialog/tests/WandDialogFixture.h"

using namespace stylustest;
using wandtest::exists;
using wandtest::kProbe;
using wandtest::linesOf;

namespace {

constexpr std::uint16_t kOtherProbe = 0x2222;  // 8738
constexpr std::uint32_t kCableProbe = 0x2A;

// A probe with the known memory record.
void knownMemory(donglesim::ProbeState& p)
{
    p.capabilities[10] = static_cast<long>(wandtest::kMemorySize);
    p.memory = wandtest::memoryOf(wandtest::knownRecord());
}

struct StylusDongleTest : StylusDialogTest {
    timekeep::ManualClock clock{0.0};
    std::unique_ptr<donglesim::DongleSim> sim;
    std::size_t probe = 0;
    std::unique_ptr<testsupport::ClockPumpAny> pump;

    void SetUp() override
    {
        StylusDialogTest::SetUp();
        static const bool initialised = (InitWandDialogDLL(), true);
        (void)initialised;
        boost::filesystem::create_directories(settings->getSurveyPath());
        boost::filesystem::create_directories(settings->getWandGen2CustomConfigFilePath());
        testsupport::bindMissingPorts();
        plug(donglesim::DongleSim::Mode::Radio);
        // The pauses between the ports' open attempts pass on the clock.
        pumpWaits({50.0});
    }
    void TearDown() override
    {
        StylusDialogTest::TearDown();
        pump.reset();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (closePort() == DE_Busy && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        sim.reset();
        testsupport::unbindPorts();
        CWandDialogDlg forget;  // the dumps of this test reach no file of the next one
        forget.getOutputTo("");
    }
    void plug(donglesim::DongleSim::Mode mode)
    {
        sim.reset();
        sim.reset(new donglesim::DongleSim("COM5", mode));
        if (mode == donglesim::DongleSim::Mode::Radio)
            probe = sim->addProbe(static_cast<std::uint16_t>(kProbe));
        donglesim::ProbeState p = sim->probe(probe);
        knownMemory(p);
        if (mode == donglesim::DongleSim::Mode::Cable) p.parameters[9] = kCableProbe;
        sim->setProbe(probe, p);
    }
    // Waits of these lengths end on the clock (one pump at a time).
    void pumpWaits(std::vector<double> steps)
    {
        pump.reset();
        pump.reset(new testsupport::ClockPumpAny(std::move(steps)));
    }
    // The GUI thread handles its messages until `done` (at most 20 s).
    static bool pumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            testsupport::settleGui();
            std::this_thread::yield();
        }
        return true;
    }
    // Until the dialog handled `count` more dongle messages.
    bool handled(unsigned count)
    {
        const unsigned target = dlg->messagesHandled() + count;
        return pumpUntil([&] { return dlg->messagesHandled() >= target; });
    }
    bool enabled(int id) const { return ::win::IsWindowEnabled(item(id)) != FALSE; }
    // The button shows exactly the named picture.
    ::testing::AssertionResult shows(int id, const char* picture)
    {
        const QImage image = testsupport::grabWindow(item(id));
        const std::vector<std::uint32_t> expected =
            stylusprefs::buttonPicture(picture, image.width(), image.height());
        if (expected.empty()) return ::testing::AssertionFailure() << "no picture " << picture;
        int differ = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFFu) !=
                    expected[static_cast<std::size_t>(y * image.width() + x)])
                    ++differ;
        if (differ == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << differ << " pixels differ from " << picture;
    }
    std::pair<int, int> range(int slider) const
    {
        return {static_cast<int>(::win::SendMessage(item(slider), TBM_GETRANGEMIN, 0, 0)),
                static_cast<int>(::win::SendMessage(item(slider), TBM_GETRANGEMAX, 0, 0))};
    }
    std::string survey(const std::string& leaf) const
    {
        return settings->getSurveyPath() + "/" + leaf;
    }
    // Connected through the radio, the known probe seen on its wake-up.
    void connectAndWakeUp()
    {
        click(Dlg::IDC_BUTTON_CONNECT);
        ASSERT_FALSE(enabled(Dlg::IDC_BUTTON_CONNECT)) << "not connected";
        sim->sendEvent(probe, "WU", {0});
        ASSERT_TRUE(handled(1));
        ASSERT_EQ(dlg->probeNode(), kProbe);
    }
    std::size_t buzzes() const { return sim->probe(probe).buzzes.size(); }
};

}  // namespace

// A radio connect sees no probe; "Associate" and the registering probe bring
// its ranges, low-battery warning, battery and dump; another probe waking up
// twice is read and dumped once.
TEST_F(StylusDongleTest, ConnectAssociateAndWakeUpReadTheProbeAndDumpItOnce)
{
    const std::size_t other = sim->addProbe(kOtherProbe);
    {
        donglesim::ProbeState p = sim->probe(other);
        knownMemory(p);
        p.battery = 35;
        p.capabilities[0] = 1500;  // its longest buzz
        sim->setProbe(other, p);
    }
    open();
    EXPECT_TRUE(shows(Dlg::IDC_BUTTON_CONNECT, "IDC_BUTTON_CONNECTU"));
    EXPECT_TRUE(shows(Dlg::IDC_PROBESTAT, "PROBESTATD"));
    for (int id :
         {Dlg::IDC_BUZZ, Dlg::IDC_SET_LOW_BATTERY, Dlg::IDC_TEST_SEQUENCE, Dlg::IDC_SET_DEFAULT})
        EXPECT_FALSE(enabled(id)) << id;

    click(Dlg::IDC_BUTTON_CONNECT);
    EXPECT_FALSE(enabled(Dlg::IDC_BUTTON_CONNECT));
    EXPECT_TRUE(shows(Dlg::IDC_BUTTON_CONNECT, "IDC_BUTTON_CONNECTX"));
    EXPECT_FALSE(shows(Dlg::IDC_BUTTON_CONNECT, "IDC_BUTTON_CONNECTU"));
    EXPECT_EQ(dlg->probeNode(), Dlg::kNoProbe) << "the radio lists no probe";
    EXPECT_FALSE(enabled(Dlg::IDC_BUZZ));

    click(Dlg::IDC_ASSOCIATE);
    sim->sendEvent(probe, "RG");
    ASSERT_TRUE(handled(1));
    EXPECT_EQ(dlg->probeNode(), kProbe);
    EXPECT_EQ(sim->probe(probe).attachedTo, long(wandtest::kDongle)) << "associated";
    EXPECT_EQ(range(Dlg::IDC_SLIDER_FREQUENCY), std::make_pair(100, 4000));
    EXPECT_EQ(range(Dlg::IDC_SLIDER_INTENSITY), std::make_pair(1, 100));
    EXPECT_EQ(range(Dlg::IDC_SLIDER_DURATION), std::make_pair(10, 2000));
    EXPECT_EQ(textOf(Dlg::IDC_FREQUENCY), "100") << "raised to the probe's minimum";
    EXPECT_EQ(textOf(Dlg::IDC_BATTERY), "80");
    EXPECT_EQ(textOf(Dlg::IDC_THRESHOLD), "20");
    EXPECT_EQ(textOf(Dlg::IDC_PERIOD), "60");
    EXPECT_EQ(textOf(Dlg::IDC_ERROR), "");
    EXPECT_EQ(linesOf(survey("wandGen2-4660.cfg")).size(), 14u);
    EXPECT_TRUE(shows(Dlg::IDC_PROBESTAT, "PROBESTATU"));
    for (int id : {Dlg::IDC_BUZZ, Dlg::IDC_SET_LOW_BATTERY, Dlg::IDC_TEST_SEQUENCE,
                   Dlg::IDC_SET_DEFAULT, Dlg::IDC_PROBESTAT, Dlg::IDC_SLIDER_FREQUENCY})
        EXPECT_TRUE(enabled(id)) << id;
    testsupport::saveScreenshot(testsupport::grabWindow(dlg->GetSafeHwnd()), "probe-seen");

    sim->sendEvent(other, "WU", {0});
    ASSERT_TRUE(handled(1));
    EXPECT_EQ(dlg->probeNode(), kOtherProbe);
    EXPECT_EQ(range(Dlg::IDC_SLIDER_DURATION), std::make_pair(10, 1500));
    EXPECT_EQ(textOf(Dlg::IDC_BATTERY), "35");
    const std::string dump = survey("wandGen2-8738.cfg");
    ASSERT_EQ(linesOf(dump).size(), 14u);
    ASSERT_EQ(std::remove(dump.c_str()), 0);
    sim->sendEvent(other, "WU", {0});
    ASSERT_TRUE(handled(1));
    EXPECT_FALSE(exists(dump)) << "the same probe dumped twice";
    EXPECT_TRUE(shows(Dlg::IDC_PROBESTAT, "PROBESTATU"));
}

// The probe on its cable: its one node is seen at the connect, the button
// shows the cable.
TEST_F(StylusDongleTest, CableConnectSeesItsOneProbe)
{
    plug(donglesim::DongleSim::Mode::Cable);
    open();
    pumpWaits({50.0, 100.0, 300.0});
    click(Dlg::IDC_BUTTON_CONNECT);
    pumpWaits({50.0});
    EXPECT_FALSE(enabled(Dlg::IDC_BUTTON_CONNECT));
    EXPECT_TRUE(shows(Dlg::IDC_BUTTON_CONNECT, "IDC_FULLCONNECTX"));
    EXPECT_EQ(dlg->probeNode(), kCableProbe);
    EXPECT_EQ(textOf(Dlg::IDC_BATTERY), "80");
    EXPECT_TRUE(shows(Dlg::IDC_PROBESTAT, "PROBESTATU"));
    EXPECT_TRUE(enabled(Dlg::IDC_BUZZ));
    EXPECT_EQ(linesOf(survey("wandGen2-42.cfg")).size(), 14u);
}

// "Buzz", the sequence's "Test" and "Set OSP Buzz" play through the probe,
// a failing call showing text 33 until the next success; "Set Low Battery"
// writes the sliders' values, which stop at the ends of their ranges, buzzes
// and dumps again.
TEST_F(StylusDongleTest, ProbeButtonsPlayAndWriteTheWarning)
{
    open();
    connectAndWakeUp();
    std::size_t played = buzzes();
    click(Dlg::IDC_BUZZ);
    EXPECT_EQ(buzzes(), ++played);
    EXPECT_EQ(textOf(Dlg::IDC_ERROR), "");
    sim->negativeAnswers(1);
    click(Dlg::IDC_BUZZ);
    EXPECT_EQ(textOf(Dlg::IDC_ERROR), texts(33));
    played = buzzes();
    click(Dlg::IDC_BUZZ);
    EXPECT_EQ(buzzes(), ++played);
    EXPECT_EQ(textOf(Dlg::IDC_ERROR), "") << "the next success clears it";

    click(Dlg::IDC_RADIO_OSP);
    for (int i = 0; i < 3; ++i) click(Dlg::IDC_ADD);
    click(Dlg::IDC_TEST_SEQUENCE);
    EXPECT_EQ(buzzes(), ++played) << "three buzzes in one sequence";
    EXPECT_EQ(textOf(Dlg::IDC_ERROR), "");
    click(Dlg::IDC_ADD);
    click(Dlg::IDC_SET_OSP_BUZZ);
    EXPECT_EQ(stored(BuzzSuccess).size(), 4u) << "saved";
    EXPECT_EQ(buzzes(), played) << "but not played";
    EXPECT_EQ(textOf(Dlg::IDC_ERROR), texts(33));
    testsupport::saveScreenshot(testsupport::grabWindow(dlg->GetSafeHwnd()), "A-four-not-played");
    click(Dlg::IDC_DEL);
    click(Dlg::IDC_SET_OSP_BUZZ);
    EXPECT_EQ(stored(BuzzSuccess).size(), 3u);
    EXPECT_EQ(buzzes(), ++played);
    EXPECT_EQ(textOf(Dlg::IDC_ERROR), "");

    click(Dlg::IDC_RADIO_PROBE);
    EXPECT_EQ(textOf(Dlg::IDC_FREQUENCY), "800") << "the low-battery buzz";
    EXPECT_EQ(textOf(Dlg::IDC_DURATION), "200");
    const auto keys = [&](int slider, std::initializer_list<int> pressed) {
        ::win::SetFocus(item(slider));
        for (int k : pressed) input.key(k);
    };
    keys(Dlg::IDC_SLIDER_THRESHOLD, {Qt::Key_End, Qt::Key_Right, Qt::Key_PageDown});
    keys(Dlg::IDC_SLIDER_PERIOD, {Qt::Key_Home, Qt::Key_Left, Qt::Key_PageUp});
    keys(Dlg::IDC_SLIDER_INTENSITY, {Qt::Key_Home});
    EXPECT_EQ(textOf(Dlg::IDC_THRESHOLD), "100");
    EXPECT_EQ(textOf(Dlg::IDC_PERIOD), "1");
    EXPECT_EQ(textOf(Dlg::IDC_INTENSITY), "1");
    const std::string dump = survey("wandGen2-4660.cfg");
    ASSERT_EQ(std::remove(dump.c_str()), 0);
    click(Dlg::IDC_SET_LOW_BATTERY);
    const auto parameters = sim->probe(probe).parameters;
    EXPECT_EQ(parameters[8], 100) << "threshold";
    EXPECT_EQ(parameters[3], 1) << "period";
    EXPECT_EQ(parameters[0], 800);
    EXPECT_EQ(parameters[1], 1);
    EXPECT_EQ(parameters[2], 200);
    EXPECT_EQ(buzzes(), ++played) << "one buzz after it";
    EXPECT_EQ(textOf(Dlg::IDC_ERROR), "");
    const std::vector<std::string> lines = linesOf(dump);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Low Batt. Threshold 100"), lines.end())
        << "dumped again";

    ASSERT_EQ(std::remove(dump.c_str()), 0);
    sim->negativeAnswers(1);
    click(Dlg::IDC_SET_LOW_BATTERY);
    EXPECT_EQ(textOf(Dlg::IDC_ERROR), texts(33));
    EXPECT_EQ(buzzes(), played) << "no buzz after a failure";
    EXPECT_TRUE(exists(dump)) << "dumped all the same";
}

// "setDefault Cfg" writes the default file into the probe and leaves the
// probe's dump and data file among the custom configurations.
TEST_F(StylusDongleTest, SetDefaultWritesTheDefaultFileIntoTheProbe)
{
    open();
    connectAndWakeUp();
    std::vector<std::string> lines = linesOf(survey("wandGen2-4660.cfg"));
    ASSERT_EQ(lines.size(), 14u);
    std::string text;
    for (std::string& l : lines) {
        if (l.rfind("Click delay", 0) == 0) l = "Click delay         250";
        if (l.rfind("Low Batt. Period", 0) == 0) l = "Low Batt. Period    45";
        text += l + "\r\n";
    }
    const std::string defaults = settings->getWandGen2DefaultConfigFilePath();
    boost::filesystem::create_directories(boost::filesystem::path(defaults).parent_path());
    testsupport::writeFile(defaults, text);
    click(Dlg::IDC_RADIO_PROBE);
    click(Dlg::IDC_SET_DEFAULT);
    EXPECT_EQ(sim->probe(probe).parameters[5], 250);
    EXPECT_EQ(sim->probe(probe).parameters[3], 45);
    const std::string custom = settings->getWandGen2CustomConfigFilePath();
    const std::vector<std::string> dumped = linesOf(custom + "/wandGen2-4660.cfg");
    EXPECT_NE(std::find(dumped.begin(), dumped.end(), "Click delay         250"), dumped.end());
    EXPECT_TRUE(exists(custom + "/wandGen2-4660.spd"));
}

// The shutdown announced, the probe shut down, it waking up again, a button
// event and the dongle lost set the buttons; the status button tells
// whether the probe is available.
TEST_F(StylusDongleTest, ShutdownAndALostDongleSetTheButtons)
{
    const auto probeButtons = {Dlg::IDC_BUZZ, Dlg::IDC_SET_LOW_BATTERY, Dlg::IDC_TEST_SEQUENCE,
                               Dlg::IDC_SET_DEFAULT};
    open();
    connectAndWakeUp();
    const std::string dump = survey("wandGen2-4660.cfg");
    ASSERT_EQ(std::remove(dump.c_str()), 0);

    sim->sendEvent(probe, "S1");
    ASSERT_TRUE(handled(1));
    EXPECT_FALSE(enabled(Dlg::IDC_PROBESTAT));
    EXPECT_TRUE(shows(Dlg::IDC_PROBESTAT, "PROBESTATX"));
    EXPECT_TRUE(enabled(Dlg::IDC_BUZZ)) << "only announced";
    sim->sendEvent(probe, "S2");
    ASSERT_TRUE(handled(1));
    EXPECT_TRUE(enabled(Dlg::IDC_PROBESTAT));
    EXPECT_TRUE(shows(Dlg::IDC_PROBESTAT, "PROBESTATD"));
    for (int id : probeButtons) EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(dlg->probeNode(), kProbe) << "kept after a shutdown";
    click(Dlg::IDC_PROBESTAT);
    EXPECT_TRUE(shows(Dlg::IDC_PROBESTAT, "PROBESTATD")) << "asleep: not available";

    sim->sendEvent(probe, "WU", {0});
    ASSERT_TRUE(handled(1));
    EXPECT_TRUE(shows(Dlg::IDC_PROBESTAT, "PROBESTATU"));
    for (int id : probeButtons) EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(exists(dump)) << "the same probe again";
    click(Dlg::IDC_PROBESTAT);
    EXPECT_TRUE(shows(Dlg::IDC_PROBESTAT, "PROBESTATU")) << "available";

    sim->sendEvent(probe, "BR", {2, 0});  // button 3, kind 3
    ASSERT_TRUE(handled(1));
    EXPECT_EQ(textOf(Dlg::IDC_BUTTON_EVENT), texts(30));

    sim->hangUp();
    ASSERT_TRUE(handled(1));
    EXPECT_TRUE(enabled(Dlg::IDC_BUTTON_CONNECT));
    EXPECT_TRUE(shows(Dlg::IDC_BUTTON_CONNECT, "IDC_BUTTON_CONNECTU")) << "can connect again";
    EXPECT_TRUE(shows(Dlg::IDC_PROBESTAT, "PROBESTATD"));
    for (int id : probeButtons) EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(Dlg::IDC_SLIDER_FREQUENCY)) << "a probe node is still set";
}

// Once the dialog closed, events of the simulated probe make nothing.
TEST_F(StylusDongleTest, AfterTheDialogClosedTheProbesEventsDoNothing)
{
    open();
    connectAndWakeUp();
    const int records = stylusprefs::ButtonRecord::alive();
    dlg->DestroyWindow();
    static std::atomic<bool> lastSeen;
    lastSeen = false;
    setCB_onProbeShutDown([](uint32_t) { lastSeen = true; });
    sim->sendEvent(probe, "BP", {1, 0});
    sim->sendEvent(probe, "WU", {0});
    sim->sendEvent(probe, "S2");
    EXPECT_TRUE(pumpUntil([] { return lastSeen.load(); }));
    setCB_onProbeShutDown(nullptr);
    EXPECT_EQ(stylusprefs::ButtonRecord::alive(), records);
}

// A failing call of the probe-seen handling (its ranges, its low-battery
// warning, its battery) shows text 33 and changes nothing else: no node, no
// ranges, no dump. The next wake-up is read and clears it.
TEST_F(StylusDongleTest, AFailingReadOfTheProbeChangesNothing)
{
    for (const char* refused : {"GC ", "GP 8", "GB "}) {
        open();
        click(Dlg::IDC_BUTTON_CONNECT);
        const auto frequencies = range(Dlg::IDC_SLIDER_FREQUENCY);
        const std::string threshold = textOf(Dlg::IDC_THRESHOLD);
        sim->negativeAnswerTo(refused);
        sim->sendEvent(probe, "WU", {0});
        ASSERT_TRUE(handled(1)) << refused;
        EXPECT_EQ(textOf(Dlg::IDC_ERROR), texts(33)) << refused;
        EXPECT_EQ(dlg->probeNode(), Dlg::kNoProbe) << refused;
        EXPECT_EQ(range(Dlg::IDC_SLIDER_FREQUENCY), frequencies) << refused;
        EXPECT_EQ(textOf(Dlg::IDC_THRESHOLD), threshold) << refused;
        EXPECT_EQ(textOf(Dlg::IDC_BATTERY), "0") << refused;
        EXPECT_FALSE(enabled(Dlg::IDC_BUZZ)) << refused;
        EXPECT_FALSE(exists(survey("wandGen2-4660.cfg"))) << refused;

        sim->sendEvent(probe, "WU", {0});
        ASSERT_TRUE(handled(1)) << refused;
        EXPECT_EQ(textOf(Dlg::IDC_ERROR), "") << refused;
        EXPECT_EQ(dlg->probeNode(), kProbe) << refused;
        EXPECT_EQ(textOf(Dlg::IDC_BATTERY), "80") << refused;
        ASSERT_EQ(std::remove(survey("wandGen2-4660.cfg").c_str()), 0) << refused;

        dlg->DestroyWindow();
        ASSERT_EQ(closePort(), DE_Success);
    }
}

// A call refused as busy is made again after pauses of 50 ms on the clock,
// 20 times at most; other results are answered at once.
TEST(DongleCalls, ABusyCallIsMadeAgain)
{
    timekeep::ManualClock clock(0.0);
    testsupport::ClockPumpAny pump({50.0});
    int calls = 0;
    EXPECT_EQ(stylusprefs::unlessBusy([&] { return ++calls < 3 ? DE_Busy : DE_Success; }),
              DE_Success);
    EXPECT_EQ(calls, 3);
    EXPECT_DOUBLE_EQ(clock.nowMs(), 100.0);
    calls = 0;
    EXPECT_EQ(stylusprefs::unlessBusy([&] { return ++calls, DE_Busy; }), DE_Busy);
    EXPECT_EQ(calls, 20);
    calls = 0;
    EXPECT_EQ(stylusprefs::unlessBusy([&] { return ++calls, DE_NoAnswer; }), DE_NoAnswer);
    EXPECT_EQ(calls, 1);
}
