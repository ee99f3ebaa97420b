// The image preview panel and the probe detection window against the real
// server on the simulated default.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <boost/weak_ptr.hpp>
#include <fstream>

#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/doortalk/UforImagePreviewDoorCoder.h"
#include "platform/mfc/Gui.h"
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
                if (line.find("ERROR") != std::string::npos)
                    lines.push_back(it->path().filename().string() + ": " + line);
        }
    }
    return any;
}

// The lines of the server's logs where a camera refused what it was asked.
std::vector<std::string> refusalLines(const std::string& root)
{
    std::vector<std::string> errors, refused;
    serverErrorLines(root, errors);
    for (const std::string& line : errors)
        if (line.find("refuse") != std::string::npos || line.find("greater than max") != std::string::npos)
            refused.push_back(line);
    return refused;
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
    // The cameras took the visible parameters from the start.
    EXPECT_EQ(refusalLines(sim.root()), std::vector<std::string>());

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

// The bytes of the server's log files and the program's log together.
std::uintmax_t logBytes(const std::string& root)
{
    std::uintmax_t bytes = 0;
    boost::system::error_code ec;
    for (const char* folder : {"log", "Log"}) {
        if (!fs::is_directory(fs::path(root) / folder)) continue;
        for (fs::recursive_directory_iterator it(fs::path(root) / folder, ec), end; !ec && it != end; it.increment(ec))
            if (fs::is_regular_file(it->path(), ec)) bytes += fs::file_size(it->path(), ec);
    }
    return bytes;
}

// The pixels of the screen's left window of the server, camera 0's (at the
// work area's left edge, half of what the panel leaves free): how many are
// the image's bright targets, how many its dark background (a camera image)
// and how many the detection's green discs (detected targets).
struct CameraWindowPixels {
    int bright = 0, dark = 0, green = 0, other = 0;
};
CameraWindowPixels cameraWindowPixels(int panelWidth)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = screen->availableGeometry();
    const int w = (work.width() - panelWidth) / 2, h = static_cast<int>(w * 0.9420289855072463);
    const QImage all = screen->grabWindow(0).toImage();
    testsupport::saveScreenshot(all, "image-preview-screen");
    CameraWindowPixels n;
    for (int y = work.top() + 40; y < work.top() + h - 10; ++y)
        for (int x = work.left() + 10; x < work.left() + w - 10; ++x) {
            const QRgb c = all.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200)
                ++n.bright;
            else if (qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100)
                ++n.dark;
            else if (qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60)
                ++n.green;
            else
                ++n.other;
        }
    return n;
}

// On a real display, with the server's windows on it: the preview shows the
// cameras' images, then the detected targets, Close ends it, measuring
// comes back, and the logs stay quiet all along.
TEST(ImagePreviewXvfb, TheServersWindowsShowTheImagesThenTheTargetsAndCloseEndsThePreview)
{
    mfc::followPrimaryScreen();
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.prepare());
    sim.env["QT_QPA_PLATFORM"] = "xcb";
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(korvotest::startMeasuring(h));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    ASSERT_TRUE(korvotest::startImagePreview(*ctrl));
    boost::shared_ptr<OspImagePreviewToUCB> receiver =
        boost::dynamic_pointer_cast<OspImagePreviewToUCB>(ctrl->imagePreviewCoder()->getCB());
    ASSERT_TRUE(receiver);
    ImagePreviewWnd* panel = receiver->panel().get();
    receiver.reset();  // the action's alone
    const int width = panel->width();
    const std::uintmax_t logged = logBytes(sim.root());
    std::vector<std::string> errors, after;
    ASSERT_TRUE(serverErrorLines(sim.root(), errors)) << "no log file of the server";
    const auto shows = [&](const std::function<bool(const CameraWindowPixels&)>& done) {
        CameraWindowPixels last;
        const bool seen = win::pumpMessagesUntil(
            [&] {
                last = cameraWindowPixels(width);
                return done(last);
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(seen) << "bright " << last.bright << " dark " << last.dark << " green " << last.green
                          << " other " << last.other;
        return seen;
    };
    testsupport::InputDriver input;
    // The camera images: the targets bright on a dark image (not a light
    // window where the image belongs).
    EXPECT_TRUE(shows([](const CameraWindowPixels& n) { return n.bright > 20 && n.dark > 10 * n.bright && n.green == 0; }));
    // The detected targets, drawn green once reflectors are shown.
    korvotest::clickControl(input, panel->targetRadio());
    korvotest::clickControl(input, panel->reflectorsCheck());
    EXPECT_TRUE(shows([](const CameraWindowPixels& n) { return n.green > 20; }));
    EXPECT_TRUE(win::IsWindowVisible(panel->hwnd()));
    EXPECT_LT(logBytes(sim.root()) - logged, 1u << 20);

    const win::HWND panelWindow = panel->hwnd();
    korvotest::clickControl(input, panel->closeButton()->GetHandle());
    panel = nullptr;
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); },
                                       std::chrono::seconds(30)));
    EXPECT_FALSE(win::IsWindow(panelWindow));
    serverErrorLines(sim.root(), after);
    EXPECT_EQ(after, errors);
    EXPECT_EQ(refusalLines(sim.root()), std::vector<std::string>());
    ASSERT_EQ(h.shutdown(), 0);
}

}  // namespace
