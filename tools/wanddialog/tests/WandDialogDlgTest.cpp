// The dialog's flow: the port open already or opened by a click, the probe's
// node found or refused, and the dumps it leaves.
#include <dlfcn.h>

#include <fstream>
#include <sstream>

#include "devices/probe/ProbeDataText.h"
#include "testing/GuiTestSupport.h"
#include "tools/wanddialog/tests/WandDialogFixture.h"

using namespace wandtest;
using testsupport::LogCapture;

TEST(WandDialogLibrary, InitialisationExportedByName)
{
    EXPECT_NE(dlsym(RTLD_DEFAULT, "InitWandDialogDLL"), nullptr);
}

// With the port open the job runs at once and the dialog closes without a
// click; the dumps of the dongle and the probe list their labels in order,
// padded to 20 characters, and the probe's record is saved beside them. A
// second dump of the same dongle knows it.
TEST_F(WandDialogTest, PortOpenRunsTheJobAtOnceAndDumps)
{
    openPort();
    CWandDialogDlg dialog;
    dialog.getOutputTo(dir.path.string());
    EXPECT_EQ(runDialog(dialog), IDCANCEL);
    EXPECT_FALSE(dialog.m_hWnd);

    const std::vector<std::string> dongle = linesOf(dir / "dongleV2-1.cfg");
    const std::vector<std::string> expectedDongle = {
        "Connection          TRUE", "Port                COM5", "Dongle Id           1",
        "Dongle Hdw          5954-4261", "Dongle Known        NO"};
    EXPECT_EQ(dongle, expectedDongle);
    const std::vector<std::string> probeDump = linesOf(dir / "wandGen2-4660.cfg");
    const std::vector<std::string> expectedProbe = {
        "Lib Version         1.1-10",  "Probe Id            4660",   "Probe Hdw           1.2-3",
        "Probe Fmw           2.3-10",  "Notify To Shutdown  2000",   "Time To Shutdown    1800000",
        "Low Batt. Threshold 20",      "Low Batt. Period    60",     "Low Batt. Frequency 800",
        "Low Batt. Intensity 50",      "Low Batt. Duration  200",    "Click delay         500",
        "Buzzer Enabled      YES",     "Probe memory        Trovix OK"};
    EXPECT_EQ(probeDump, expectedProbe);
    ProbeData saved;
    ASSERT_TRUE(loadFromFile(dir / "wandGen2-4660.spd", saved));
    EXPECT_EQ(testsupport::probeTargets(saved).size(), 4u);
    EXPECT_EQ(saved.getStiffset().getId(), "KNOWN");
    EXPECT_EQ(saved.getMaskThickness(), 120);

    // The same dialog once more: the dongle is known, the files are new.
    EXPECT_EQ(runDialog(dialog), IDCANCEL);
    const std::vector<std::string> again = linesOf(dir / "dongleV2-1.cfg");
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again[4], "Dongle Known        YES");
    EXPECT_EQ(linesOf(dir / "wandGen2-4660.cfg"), expectedProbe);
}

// A scan that finds no dongle (the radio silent) keeps the dialog open; a
// second click once the radio answers runs the job and closes it.
TEST_F(WandDialogTest, FailingScanKeepsTheDialogOpen)
{
    LogCapture errors("WandDialog");
    CWandDialogDlg dialog;
    dialog.getOutputTo(dir.path.string());
    bool openAfterFailure = false, pictureEnabled = false;
    std::vector<std::function<void()>> steps = {
        [&] {
            testsupport::expectMatchesReference(testsupport::grabWindow(dialog.m_hWnd), "CWandDialogDlg", {40, 64});
            sim->setRadioSilent(true);
            // The silent port's waits for the module and for a cabled probe end on the clock.
            withWaitsEnded({50.0, 100.0, 300.0, 2000.0, 3500.0}, [&] { clickPicture(dialog); });
        },
        [&] {
            openAfterFailure = IsWindow(dialog.m_hWnd) && IsWindowVisible(dialog.m_hWnd);
            pictureEnabled = IsWindowEnabled(GetDlgItem(dialog.m_hWnd, CWandDialogDlg::IDC_MYIMAGE1));
            sim->setRadioSilent(false);
            clickPicture(dialog);
        },
    };
    EXPECT_EQ(runDialog(dialog, steps), IDCANCEL);
    EXPECT_TRUE(openAfterFailure);
    EXPECT_TRUE(pictureEnabled);
    EXPECT_EQ(errors.messages(40000).at(0), "scanPorts() error : " + std::to_string(DE_NoPortFound));
    EXPECT_EQ(errors.messages(40000).size(), 1u);
    EXPECT_TRUE(exists(dir / "wandGen2-4660.cfg"));
}

// Probe id 0: the one probe behind the dongle is found; two probes (three
// nodes) are refused, and a given id must be available.
TEST_F(WandDialogTest, FindsTheProbeNode)
{
    struct Case {
        const char* name;
        int extraProbes;
        std::uint32_t givenId;
        std::string error;  // empty: found
    };
    const Case cases[] = {
        {"one probe", 0, 0, ""},
        {"given id", 0, kProbe, ""},
        {"two probes", 1, 0, "Node inconsistent : err is 0 wireless is 1 and nbNodes 3"},
        {"unknown id", 0, 0x777, "Target node1911is not available 0"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir out("wanddialog");
        sim.reset();
        sim.reset(new donglesim::DongleSim("COM5"));
        probe = addKnownProbe(*sim, kProbe);
        for (int i = 0; i < c.extraProbes; ++i) addKnownProbe(*sim, kProbe + 1 + i);
        openPort();
        if (c.givenId != 0) {
            // The nodes known to the library, as the program's own search left them.
            std::uint32_t ids[5];
            std::uint32_t count = 0;
            ASSERT_EQ(DE_Success, getAvailableNodesColl(ids, 5, &count));
        }
        LogCapture errors("WandDialog");
        CWandDialogDlg dialog;
        dialog.setProbeId(c.givenId);
        dialog.getOutputTo(out.path.string());
        EXPECT_EQ(runDialog(dialog), IDCANCEL) << c.name;
        if (c.error.empty()) {
            EXPECT_TRUE(exists(out / "wandGen2-4660.cfg")) << c.name;
            EXPECT_FALSE(errors.contains("doIt")) << c.name;
        } else {
            ASSERT_GE(errors.messages(40000).size(), 2u) << c.name;
            EXPECT_EQ(errors.messages(40000)[0], c.error) << c.name;
            EXPECT_EQ(errors.messages(40000)[1], "doIt : could not read Probe Id --> no set") << c.name;
            EXPECT_TRUE(errors.has(40000, "_probeId == 0 --> no Config Probe") || c.givenId != 0) << c.name;
            EXPECT_FALSE(exists(out / "wandGen2-4660.cfg")) << c.name;
            // The dongle's dump is made all the same.
            EXPECT_EQ(linesOf(out / "dongleV2-1.cfg").size(), 5u) << c.name;
        }
        closePort();
    }
}

// The probe on its cable while the radio is expected: nothing is written
// into the probe and no dump file is made.
TEST_F(WandDialogTest, CableWhereTheRadioIsExpectedWritesNothing)
{
    sim.reset();  // before the next one binds COM5
    sim.reset(new donglesim::DongleSim("COM5", donglesim::DongleSim::Mode::Cable));
    {
        testsupport::Async<ErrorCode> opening([] { return usePort(reinterpret_cast<const unsigned char*>("COM5")); });
        testsupport::awaitClockDeadline(300.0);
        clock.advance(300.0);
        ASSERT_EQ(DE_Success, opening.get());
    }
    const std::string config = dir / "probe.cfg";
    testsupport::writeFile(config, "a\nb\nc\nd\nNotify To Shutdown 5\nTime To Shutdown 6\n");
    const std::size_t before = sim->messages(0).size();
    LogCapture errors("WandDialog");
    CWandDialogDlg dialog;
    dialog.setConfigFrom(config);
    const double dir0 = 0.0, dir1 = 0.0, dir2 = 1.0;
    const std::uint32_t mask = 5;
    dialog.setDirAndMask(dir0, dir1, dir2, mask);
    dialog.getOutputTo(dir.path.string());
    EXPECT_EQ(runDialog(dialog), IDCANCEL);
    ASSERT_FALSE(errors.messages(40000).empty());
    EXPECT_EQ(errors.messages(40000)[0], "Wireless inconsistent : is 0 and should be 1");
    for (std::size_t i = before; i < sim->messages(0).size(); ++i)
        EXPECT_NE(sim->messages(0)[i].letters()[0], 'S') << sim->messages(0)[i].text;
    EXPECT_FALSE(exists(dir / "wandGen2-42.cfg"));
    EXPECT_FALSE(exists(dir / "dongleV2-0.cfg"));
}
