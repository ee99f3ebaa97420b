// The status events of the real server on the simulated default: the main
// window's lines for the last sensor and probe status, and the probe
// detection window's picture for the last probe-detection status, each as a
// recording receiver beside the program's saw them.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <optional>

#include "comm/doortalk/UforStatusDoorCoder.h"
#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OspGui/CWndProbeDetection.h"
#include "ui/app/OspGui/ProbeDetectionPictures.h"
#include "ui/app/Panel.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {
namespace status_e2e {

using korvotest::korvoText;

// Passes every status event on to the program's receiver and keeps the last
// values.
class StatusEventTap : public oisa::StatusToUCB {
public:
    // The program's receiver must not be null, since every handler calls it unchecked;
    // recordStatus returns early in that case.
    explicit StatusEventTap(boost::shared_ptr<oisa::StatusToUCB> program) : _program(std::move(program)) {}
    void onProbeStatus(StatusData::ProbeStatus s) override
    {
        // The value is kept before it is passed on, so the recorder can briefly be ahead of the
        // windows. The tests therefore compare it with what a window shows before relying on
        // either.
        probe = s;
        _program->onProbeStatus(s);
    }
    void onProbeDetectStatus(StatusData::ProbeDetectStatus s) override
    {
        detect = s;
        _program->onProbeDetectStatus(s);
    }
    void onSensorStatus(StatusData::SensorStatus s) override
    {
        sensor = s;
        _program->onSensorStatus(s);
    }
    // These events are not recorded but still have to be forwarded, because this object has
    // replaced the program's receiver and they would otherwise never reach it.
    void onTipStatus(StatusData::TipStatus s) override { _program->onTipStatus(s); }
    void onCSStatus(StatusData::CSStatus s, unsigned short n) override { _program->onCSStatus(s, n); }
    void onWarming(int m) override { _program->onWarming(m); }
    void onLowBattery(unsigned long id, unsigned short level) override { _program->onLowBattery(id, level); }

    // Empty until the first event of its kind, which keeps "nothing received" apart from a status
    // of 0.
    std::optional<int> sensor, probe, detect;

private:
    boost::shared_ptr<oisa::StatusToUCB> _program;
};

// The program's receiver wrapped by a recorder, right after the start-up.
boost::shared_ptr<StatusEventTap> recordStatus()
{
    // The receiver is fetched before setCallback replaces it, and the tap then shares its
    // ownership. Events handled before this point are not recorded. Callers must assert the
    // result, which is null when the program has no receiver.
    const boost::shared_ptr<oisa::StatusToUCB> program = theApp.statusCoder()->getCB();
    if (!program) return nullptr;
    const auto recorder = boost::make_shared<StatusEventTap>(program);
    theApp.statusCoder()->setCallback(recorder);
    return recorder;
}

struct ExpectedLine {
    std::string text;
    // The panel's colour state, an index into the table in panelBackground: 0 white, 1 green, 2
    // red, 3 orange.
    int state;
};

// Line 0 for a sensor status with a line of its own (the warming statuses
// and those without a line have none here).
std::optional<ExpectedLine> sensorLineOf(int s)
{
    // The two helpers differ only in the blank after the colon. Texts are compared exactly, so
    // statuses 14 and 19 need the form without it.
    const auto labelled = [](unsigned key) { return korvoText(36) + ": " + korvoText(key); };
    const auto joined = [](unsigned key) { return korvoText(36) + ":" + korvoText(key); };
    switch (s) {
        case 1: return ExpectedLine{labelled(297), 2};
        case 2: return ExpectedLine{labelled(292), 2};
        case 3: return ExpectedLine{labelled(38), 0};
        case 5: return ExpectedLine{labelled(270), 2};
        case 6: return ExpectedLine{labelled(295), 2};
        case 7: return ExpectedLine{labelled(42), 2};
        case 8: return ExpectedLine{labelled(294), 2};
        case 9: return ExpectedLine{labelled(323), 2};
        case 13: return ExpectedLine{labelled(97), 3};
        case 14: return ExpectedLine{joined(98), 3};
        case 15:
        case 16: return ExpectedLine{korvoText(168), 2};
        case 19: return ExpectedLine{joined(309), 3};
        case 20: return ExpectedLine{labelled(40), 1};
        default: return std::nullopt;
    }
}

// Line 1 for a probe status.
std::optional<ExpectedLine> probeLineOf(int p)
{
    // Several statuses share a line: 3 to 7 and 9 give text 39 in red, and 10, 11 and 13 give the
    // ready line in green. A status without a case, such as 14, yields no expectation, so
    // lineShows is false for it.
    switch (p) {
        case 0: return ExpectedLine{korvoText(296), 1};
        case 1: return ExpectedLine{korvoText(298), 2};
        case 2: return ExpectedLine{korvoText(293), 2};
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 9: return ExpectedLine{korvoText(39), 2};
        case 8: return ExpectedLine{korvoText(195), 0};
        case 10:
        case 11:
        case 13: return ExpectedLine{korvoText(37) + ": " + korvoText(44), 1};
        case 12: return ExpectedLine{korvoText(43), 0};
        default: return std::nullopt;
    }
}

// The background of a panel's colour state.
win::COLORREF panelBackground(int state)
{
    static const win::COLORREF kBackgrounds[4] = {RGB(255, 255, 255), RGB(0, 192, 0), RGB(192, 0, 0), RGB(255, 150, 0)};
    // A state outside 0 to 3 gives a colour that is none of the four backgrounds, so the pixel
    // comparison fails instead of reading past the table.
    return state >= 0 && state < 4 ? kBackgrounds[state] : RGB(1, 2, 3);
}

bool lineShows(CPanel* panel, const std::optional<ExpectedLine>& expected)
{
    // A missing panel or a status without an expected line counts as "not shown", which lets a
    // polling condition call this before the window is complete.
    return panel && expected && panel->getText() == expected->text && panel->state() == expected->state;
}

TEST(TrayMenuEndToEnd, TheLastSensorAndProbeStatusesSetLinesZeroAndOne)
{
    // The server is declared before the harness and started first, because the harness takes its
    // data home and root from it. Destruction runs in reverse, so the server outlives the program.
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    const boost::shared_ptr<StatusEventTap> recorder = recordStatus();
    ASSERT_TRUE(recorder);
    const boost::shared_ptr<CMainWindow> main = theApp.controller()->mainWindow();
    ASSERT_TRUE(main);

    // The server's statuses settle: the sensor ready, the probe seen.
    const auto settled = [&] {
        if (!recorder->sensor || !recorder->probe || !main->line(0)) return false;
        const int s = *recorder->sensor;
        // Sensor 20 with probe 8, for instance, keeps waiting even if both lines are right, as 8
        // is below 10. Probe 14 passes this test but has no line of its own, so the comparison
        // below still rejects it.
        if (!(s == 13 || s == 14 || s == 19 || s == 20) || *recorder->probe < 10) return false;
        return lineShows(main->line(0), sensorLineOf(*recorder->sensor)) &&
               lineShows(main->line(1), probeLineOf(*recorder->probe));
    };
    // The result is kept and asserted only after the two checks below, so a timeout tells "no
    // status received" and "no lines" apart from "wrong line". Those checks also make the
    // dereferences in the final message valid.
    const bool reached = win::pumpMessagesUntil(settled, std::chrono::seconds(60));
    ASSERT_TRUE(recorder->sensor && recorder->probe) << "no sensor or probe status received";
    ASSERT_TRUE(main->line(0) && main->line(1)) << "no status lines";
    const int sensor = *recorder->sensor, probe = *recorder->probe;
    ASSERT_TRUE(reached) << "sensor " << sensor << ": \"" << main->line(0)->getText() << "\" state "
                         << main->line(0)->state() << "; probe " << probe << ": \"" << main->line(1)->getText()
                         << "\" state " << main->line(1)->state();
    // Both optionals hold a value here: settled became true only because lineShows found an
    // expected line for each status.
    const ExpectedLine sensorLine = *sensorLineOf(sensor), probeLine = *probeLineOf(probe);
    EXPECT_EQ(main->line(0)->getText(), sensorLine.text);
    EXPECT_EQ(main->line(1)->getText(), probeLine.text);
    // The colour states, by pixel inside each panel's frame.
    for (const auto& [i, state] : {std::make_pair(0, sensorLine.state), std::make_pair(1, probeLine.state)}) {
        const QImage image = testsupport::grabWindow(main->line(i)->m_hWnd);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(testsupport::pixelAt(image, 6, 6), panelBackground(state)) << "line " << i << " state " << state;
    }
    ASSERT_EQ(h.shutdown(), 0);
}

// The client area's pixels of the detection window.
QImage detectionClient(win::HWND hwnd)
{
    // The grab covers the whole window with its frame, so the client part has to be cut out. If
    // the window starts at x = 100 and its client area at x = 108 on the screen, the copy begins
    // at column 8. The client rectangle starts at 0, so right and bottom are its width and height.
    const QImage all = testsupport::grabWindow(hwnd);
    win::RECT wr, cr;
    win::GetWindowRect(hwnd, &wr);
    win::GetClientRect(hwnd, &cr);
    win::POINT origin{0, 0};
    win::ClientToScreen(hwnd, &origin);
    return all.copy(origin.x - wr.left, origin.y - wr.top, cr.right, cr.bottom);
}

// A picture as the stand-in's half-tone StretchBlt draws it at w x h.
QImage halftonePicture(unsigned id, int w, int h)
{
    win::HDC screen = win::GetDC(nullptr);
    win::HDC target = win::CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen, not with the new memory context: that one
    // still holds a monochrome bitmap, and the canvas would lose its colours.
    win::HBITMAP canvas = win::CreateCompatibleBitmap(screen, w, h);
    win::HGDIOBJ oldCanvas = win::SelectObject(target, canvas);
    win::HDC source = win::CreateCompatibleDC(screen);
    win::HBITMAP picture = win::LoadBitmap(g_hInstance, MAKEINTRESOURCE(id));
    win::HGDIOBJ oldPicture = win::SelectObject(source, picture);
    // The mode must be set before the stretch. The default mode combines or drops pixels
    // differently, and the result would not match the window's picture.
    win::SetStretchBltMode(target, win::HALFTONE);
    win::StretchBlt(target, 0, 0, w, h, source, 0, 0, korvo::kPictureWidth, korvo::kPictureHeight, win::SRCCOPY);
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // COLORREF and QRgb store red and blue in opposite order, so the channels are carried
            // over one by one.
            const win::COLORREF c = win::GetPixel(target, x, y);
            out.setPixel(x, y, qRgb(win::GetRValue(c), win::GetGValue(c), win::GetBValue(c)));
        }
    // The old bitmaps go back into their contexts first, because a bitmap must not be deleted
    // while it is selected into one. The contexts are deleted after that.
    win::SelectObject(source, oldPicture);
    win::SelectObject(target, oldCanvas);
    win::DeleteObject(picture);
    win::DeleteObject(canvas);
    win::DeleteDC(source);
    win::DeleteDC(target);
    win::ReleaseDC(nullptr, screen);
    return out;
}

// Pixels of the rows [0, rows) where the two images differ by more than 8.
int differingRows(const QImage& a, const QImage& b, int rows)
{
    // Counts pixels, not rows, and only in the area both images cover.
    int n = 0;
    for (int y = 0; y < rows && y < a.height() && y < b.height(); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The largest difference of the three channels decides: grey 100 against 108 still
            // counts as equal, 100 against 109 does not.
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 8)
                ++n;
        }
    return n;
}

TEST(ProbeDetectionEndToEnd, TheUpperPictureIsTheLastDetectionStatesAndTheTipBandNamesTheActivatedTip)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    const boost::shared_ptr<StatusEventTap> recorder = recordStatus();
    ASSERT_TRUE(recorder);
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    // Events and repaints arrive through the message loop, so waiting has to pump messages; a
    // plain sleep would hold them up.
    const auto until = [](const std::function<bool()>& done) {
        return win::pumpMessagesUntil(done, std::chrono::seconds(60));
    };
    // Measuring with the probe in view: the probe status shows the window.
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::Measure && ctrl->detectorCoder(); }));
    CWndProbeDetection* detection = ctrl->detectionWindow().get();
    ASSERT_TRUE(detection);
    ASSERT_TRUE(until([&] { return detection->IsWindowVisible() && recorder->detect.has_value(); }))
        << "probe status " << ctrl->probeStatus();

    // The upper picture above the tip band is the last state's picture.
    bool matched = false;
    std::string last;
    // The server keeps sending states while the window is grabbed, so an attempt counts only if
    // the state stayed the same throughout. Any other attempt is dropped and the next one starts
    // with the newest state.
    for (int attempt = 0; attempt < 20 && !matched; ++attempt) {
        testsupport::settleGui();
        const int state = *recorder->detect;
        // The tap may already hold a state that the window has not taken over yet.
        if (detection->probeState() != state) continue;
        const QImage shown = detectionClient(detection->m_hWnd);
        // No event was handled while grabbing: the state is the grabbed one.
        if (*recorder->detect != state) continue;
        win::RECT band;
        detection->getTipRect(band);
        // The picture depends on whether measuring is enabled as well as on the state; an id of 0
        // means there is none for this combination.
        const unsigned id = korvo::stylusPicture(state, detection->measureEnabled());
        ASSERT_NE(id, 0u) << "state " << state;
        // The picture is scaled down to the bottom of the tip band, but only the rows above the
        // band are compared, as the band covers the rest. With a band from 180 to 200, it is drawn
        // 200 high and rows 0 to 179 are checked. Scaling it to 180 would shift its rows against
        // the window's.
        const int n = differingRows(shown, halftonePicture(id, shown.width(), band.bottom), band.top);
        last = "state " + std::to_string(state) + ": " + std::to_string(n) + " pixels differ";
        matched = n == 0;
    }
    EXPECT_TRUE(matched) << last;

    // The simulated probe's tip activated through the tip-database coder.
    ASSERT_TRUE(ctrl->tipDBCoder());
    // The coder's handler is called directly, as if the activation had just been received.
    ctrl->tipDBCoder()->onActivateTip(simdefault::kTipName);
    const std::string info = korvoText(216) + "3" + korvoText(326);
    // Name and information are awaited together, so a moment when only one of them has been
    // updated is not accepted.
    EXPECT_TRUE(until([&] { return detection->tipName() == simdefault::kTipName && detection->tipInfo() == info; }))
        << "\"" << detection->tipName() << "\" \"" << detection->tipInfo() << "\"";
    // The main window names it too.
    ASSERT_TRUE(ctrl->mainWindow()->line(2));
    EXPECT_EQ(ctrl->mainWindow()->line(2)->getText(), korvoText(66) + ": " + simdefault::kTipName);
    ASSERT_EQ(h.shutdown(), 0);
}

}  // namespace status_e2e
}  // namespace
