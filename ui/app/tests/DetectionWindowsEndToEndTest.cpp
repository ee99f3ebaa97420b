// The image preview panel and the probe detection window against the real
// server on the simulated default.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/weak_ptr.hpp>
#include <fstream>

#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/doortalk/UforImagePreviewDoorCoder.h"
#include "platform/win/Desktop.h"
#include "testing/InputDriver.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OspGui/CWndProbeDetection.h"
#include "ui/app/OspGui/ImagePreviewWnd.h"
#include "ui/app/OspGui/OspImagePreviewToUCB.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/tools/CustomButton.h"

namespace {

namespace fs = boost::filesystem;

// The lines with "ERROR" in the server's log files (under "log" and "Log"
// of its data root, the program's own log left out); false without any file.
bool serverErrorLines(const std::string& root, std::vector<std::string>& lines)
{
    lines.clear();
    bool any = false;
    for (const char* folder : {"log", "Log"}) {
        if (!fs::is_directory(fs::path(root) / folder)) continue;
        boost::system::error_code ec;
        for (fs::recursive_directory_iterator it(fs::path(root) / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (!fs::is_regular_file(it->path(), ec) || it->path().filename() == "loggerKorvo.txt") continue;
            any = true;
            std::ifstream in(it->path().string());
            std::string line;
            while (std::getline(in, line))
                // Left out: the simulated cameras' refusal of a long shutter,
                // which the start of the preview sometimes meets, whatever
                // the panel asks afterwards.
                if (line.find("ERROR") != std::string::npos &&
                    line.find("shutter greater than max shutter allowed") == std::string::npos)
                    lines.push_back(it->path().filename().string() + ": " + line);
        }
    }
    return any;
}

class ImagePreviewEndToEnd : public ::testing::Test {
protected:
    static bool until(const std::function<bool()>& done)
    {
        return win::pumpMessagesUntil(done, std::chrono::seconds(30));
    }
    void click(win::HWND control) { korvotest::clickControl(input, control); }

    korvotest::FixedDesktop desktop;
    testsupport::InputDriver input;
};

TEST_F(ImagePreviewEndToEnd, ThePanelRunsThePreviewAndItsCloseButtonEndsIt)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(korvotest::startMeasuring(h));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    CWndProbeDetection* detection = ctrl->detectionWindow().get();
    ASSERT_TRUE(detection);
    detection->SetMeasureEnabled(true);

    // What tray command 34 asks.
    ASSERT_TRUE(korvotest::startImagePreview(*ctrl));
    ASSERT_TRUE(ctrl->imagePreviewCoder());
    boost::shared_ptr<OspImagePreviewToUCB> receiver =
        boost::dynamic_pointer_cast<OspImagePreviewToUCB>(ctrl->imagePreviewCoder()->getCB());
    ASSERT_TRUE(receiver);
    const boost::weak_ptr<OspImagePreviewToUCB> watch = receiver;
    ImagePreviewWnd* panel = receiver->panel().get();
    const win::HWND panelWindow = panel->hwnd();
    ASSERT_TRUE(until([&] { return win::IsWindowVisible(panel->hwnd()); }));
    win::RECT r;
    win::GetWindowRect(panel->hwnd(), &r);
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(panel->visibleRadio().GetCheck(), win::BST_CHECKED);
    EXPECT_EQ(panel->reflectorsCheck().GetCheck(), win::BST_UNCHECKED);
    EXPECT_FALSE(detection->measureEnabled());

    // Targets and reflectors keep the preview running, without an error.
    std::vector<std::string> errors, after;
    ASSERT_TRUE(serverErrorLines(sim.root(), errors)) << "no log file of the server";
    click(panel->targetRadio());
    click(panel->reflectorsCheck());
    click(panel->reflectorsCheck());
    EXPECT_TRUE(detection->measureEnabled());
    // A round trip behind the requests: the server answers the reference
    // frame request after it handled them.
    const std::string before = ctrl->referenceFrame() + "?";
    ctrl->setReferenceFrame(before, false);
    ctrl->onGetRefFrame();
    ASSERT_TRUE(until([&] { return ctrl->referenceFrame() != before; }));
    EXPECT_EQ(ctrl->currentAction(), OAData::ImagePreview);
    EXPECT_TRUE(win::IsWindowVisible(panel->hwnd()));
    serverErrorLines(sim.root(), after);
    EXPECT_EQ(after, errors);

    // The close button ends the preview: the panel hides, measuring comes
    // back.
    ASSERT_TRUE(panel->closeButton());
    click(panel->closeButton()->GetHandle());
    EXPECT_TRUE(detection->measureEnabled());
    ASSERT_TRUE(until([&] { return !win::IsWindowVisible(panelWindow); }));
    receiver.reset();
    panel = nullptr;
    ASSERT_TRUE(until([&] { return ctrl->currentAction() != OAData::ImagePreview; }));
    // The action's end let the receiver and its panel go.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(win::IsWindow(panelWindow));
    if (ctrl->currentAction() != OAData::Measure) ctrl->onAction(OAData::Measure);
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); }));
    EXPECT_EQ(ctrl->coderDoor(), ctrl->detectorCoder());
    EXPECT_EQ(detection->measureEnabled(), ctrl->canMeasure());

    ASSERT_EQ(h.shutdown(), 0);
}

}  // namespace
