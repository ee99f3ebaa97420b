// The stereo calibration against a real Brevd: in the free volume the
// window opens, its buttons drive the server and abort brings measuring
// back; without the free volume the program says why.
#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>
#include <memory>

#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "support/lang/TxtData.h"
#include "testing/InputDriver.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/FirstCalibTxWnd.h"
#include "ui/app/OspGui/TargetsViewer.h"
#include "ui/app/OspStereoCalibToUCB.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"

namespace stereocalibe2e {

bool until(const std::function<bool()>& done) { return win::pumpMessagesUntil(done, std::chrono::seconds(30)); }

std::string text(unsigned id) { return TxtData::getInstance().gettext(id); }

// Asks for the stereo calibration through tray command 3 until the server
// accepts it. (An action that the program ends at once, saying why, may be
// over before the test looks: it started all the same.)
bool startStereoCalibration(OSPCtrl& ctrl, korvotest::KorvoHarness& h)
{
    return korvotest::askUntilStarted(
        OAData::StereoCalib, [] { ::win::SendMessage(theApp._pMainWindow->getTrayReceiver()->m_hWnd, win::WM_COMMAND, 3, 0); },
        [&] {
            return ctrl.currentAction() == OAData::StereoCalib ||
                   std::count(h.messages.begin(), h.messages.end(), text(305)) > 0;
        });
}

simdefault::SimulatedServer::Programs programs()
{
    return {BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR};
}

namespace stereoe2e {

// The discs of a viewer's grab: groups of touching pixels that are not black.
std::size_t discsIn(const QImage& image)
{
    const int w = image.width(), h = image.height();
    std::vector<char> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const auto lit = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) != 0; };
    std::size_t discs = 0;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[static_cast<std::size_t>(y0) * w + x0] || !lit(x0, y0)) continue;
            ++discs;
            std::vector<std::pair<int, int>> todo{{x0, y0}};
            seen[static_cast<std::size_t>(y0) * w + x0] = 1;
            while (!todo.empty()) {
                const auto [x, y] = todo.back();
                todo.pop_back();
                for (const auto& [dx, dy] : {std::pair<int, int>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    char& s = seen[static_cast<std::size_t>(ny) * w + nx];
                    if (s || !lit(nx, ny)) continue;
                    s = 1;
                    todo.push_back({nx, ny});
                }
            }
        }
    return discs;
}

}  // namespace stereoe2e

TEST(StereoCalibrationEndToEnd, TheFreeVolumeWindowDrivesTheServerAndAbortBringsMeasuringBack)
{
    korvotest::FixedDesktop desktop;
    testsupport::InputDriver input;
    simdefault::SimulatedServer sim(programs());
    sim.treeOptions = {"--stereo-calibration", "free"};
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(korvotest::startMeasuring(h));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    ctrl->setProbeStatus(13);
    ctrl->showDetectionWindow(true);
    // Ends before the program's shutdown, which takes the appenders away.
    auto log = std::make_unique<testsupport::LogCapture>("Trovix");

    // What tray command 3 asks: the server ends measuring and accepts 1.
    ASSERT_TRUE(startStereoCalibration(*ctrl, h)) << ::testing::PrintToString(h.messages);
    boost::shared_ptr<OspStereoCalibToUCB> receiver =
        boost::dynamic_pointer_cast<OspStereoCalibToUCB>(ctrl->stereoCalibCoder()->getCB());
    ASSERT_TRUE(receiver);
    ASSERT_TRUE(until([&] { return receiver->freeVolumeWindow() != nullptr; }));
    FirstCalibTxWnd* wnd = receiver->freeVolumeWindow().get();
    const win::HWND hwnd = wnd->hwnd();
    int forced = 0;
    for (const std::string& l : log->messages(log4cplus::ERROR_LOG_LEVEL))
        if (l.find("orced") != std::string::npos) {
            EXPECT_EQ(l, "Free Volume forced 0");
            ++forced;
        }
    EXPECT_EQ(forced, 1);
    log.reset();
    EXPECT_EQ(std::count(h.messages.begin(), h.messages.end(), text(303)), 1);
    EXPECT_TRUE(win::IsWindowVisible(hwnd));
    win::RECT r;
    win::GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, (1920 - 900) / 2);
    EXPECT_EQ(r.top, (1040 - 800) / 2);
    EXPECT_FALSE(ctrl->isDetectionWindowVisible());
    ASSERT_TRUE(until([&] { return wnd->barNameBox() && wnd->barNameBox()->GetText() == "SIMBAR"; }));

    // Resume and suspend: the server's suspended events bring the sets.
    ASSERT_TRUE(wnd->button(FirstCalibTxWnd::resumeId));
    korvotest::clickControl(input, wnd->button(FirstCalibTxWnd::resumeId)->GetHandle());
    ASSERT_TRUE(until([&] { return wnd->button(FirstCalibTxWnd::suspendId) != nullptr; }));
    EXPECT_EQ(wnd->message()->GetText(), text(14));
    // The progress events while running reach both viewers: one disc in
    // each grab per target of its list (grabbed before another event is
    // taken).
    ASSERT_TRUE(wnd->leftView() && wnd->rightView());
    EXPECT_TRUE(until([&] { return !wnd->leftView()->targets().empty() && !wnd->rightView()->targets().empty(); }));
    const std::size_t leftCount = wnd->leftView()->targets().size(), rightCount = wnd->rightView()->targets().size();
    const QImage left = testsupport::grabWindow(wnd->leftView()->hwnd());
    const QImage right = testsupport::grabWindow(wnd->rightView()->hwnd());
    EXPECT_EQ(stereoe2e::discsIn(left), leftCount);
    EXPECT_EQ(stereoe2e::discsIn(right), rightCount);
    testsupport::saveScreenshot(left, "left-viewer");
    testsupport::saveScreenshot(right, "right-viewer");
    korvotest::clickControl(input, wnd->button(FirstCalibTxWnd::suspendId)->GetHandle());
    ASSERT_TRUE(until([&] { return wnd->button(FirstCalibTxWnd::resumeId) != nullptr; }));
    EXPECT_EQ(wnd->message()->GetText(), text(15));

    // Abort: the server ends the action, the window goes, measuring is back.
    win::SendMessage(hwnd, win::WM_COMMAND, FirstCalibTxWnd::abortId,
                     reinterpret_cast<win::LPARAM>(wnd->button(FirstCalibTxWnd::abortId)->GetHandle()));
    receiver.reset();
    wnd = nullptr;
    ASSERT_TRUE(until([&] { return ctrl->currentAction() != OAData::StereoCalib; }));
    EXPECT_TRUE(until([&] { return !win::IsWindow(hwnd); }));
    EXPECT_TRUE(ctrl->isDetectionWindowVisible());
    if (ctrl->currentAction() != OAData::Measure) ctrl->onAction(OAData::Measure);
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); }));
    ASSERT_EQ(h.shutdown(), 0);
}

TEST(StereoCalibrationEndToEnd, WithoutTheFreeVolumeTheProgramSaysWhy)
{
    simdefault::SimulatedServer sim(programs());
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(korvotest::startMeasuring(h));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    ASSERT_TRUE(startStereoCalibration(*ctrl, h)) << ::testing::PrintToString(h.messages);
    ASSERT_TRUE(until([&] { return std::count(h.messages.begin(), h.messages.end(), text(305)) == 1; }))
        << ::testing::PrintToString(h.messages);
    ASSERT_TRUE(until([&] { return ctrl->currentAction() != OAData::StereoCalib; }));
    if (ctrl->currentAction() != OAData::Measure) ctrl->onAction(OAData::Measure);
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); }));
    ASSERT_EQ(h.shutdown(), 0);
}

}  // namespace stereocalibe2e
