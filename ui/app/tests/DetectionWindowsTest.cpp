// The probe detection window and the image preview panel against the
// scripted server: pictures, geometry, texts, clicks, the panel's controls
// and requests, its help and its failures; reference images of both.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <set>

#include "comm/doortalk/UforImagePreviewDoorCoder.h"
#include "comm/netlink/OwadClient.h"
#include "platform/mfc/AfxExt.h"
#include "platform/win/Desktop.h"
#include "platform/win/Faults.h"
#include "platform/win/LastError.h"
#include "support/lang/TxtData.h"
#include "testing/InputDriver.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/OpenRecorder.h"
#include "testing/TestSupport.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/OspGui/CWndProbeDetection.h"
#include "ui/app/OspGui/ImagePreviewWnd.h"
#include "ui/app/OspGui/OspImagePreviewToUCB.h"
#include "ui/app/OspGui/ProbeDetectionPictures.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/tools/CustomButton.h"

namespace {

using korvotest::KorvoHarness;
using testsupport::makePacket;
using testsupport::PacketValue;

// Scales the first limit with the picture's area, one for each full 500 pixels: a 291 x 238 window
// has 69258 pixels, which gives 138. The division is whole-numbered, so an image under 500 pixels
// gets 0.
testsupport::ImageTolerance kGdiTolerance(const QImage& image)
{
    return testsupport::ImageTolerance{image.width() * image.height() / 500, 16};
}


// Two checks that complement each other: the tolerance bounds the differences by the image's area,
// and the mean over the whole image may be 0.5 at most, so a slight change spread over many pixels
// is noticed too.
void expectReference(const QImage& image, const std::string& name)
{
    testsupport::expectMatchesReference(image, name, kGdiTolerance(image));
    EXPECT_LE(testsupport::referenceMeanDifference(image, name), 0.5) << name;
}

// The client area's pixels of a window.
QImage clientImage(win::HWND hwnd)
{
    // The grab covers the window with its frame, so the client area has to be cut out of it. Its
    // offset is the client origin in screen coordinates less the window's corner; GetClientRect
    // starts at (0, 0), so its right and bottom are the width and height to copy.
    const QImage all = testsupport::grabWindow(hwnd);
    win::RECT wr, cr;
    win::GetWindowRect(hwnd, &wr);
    win::GetClientRect(hwnd, &cr);
    win::POINT origin{0, 0};
    win::ClientToScreen(hwnd, &origin);
    return all.copy(origin.x - wr.left, origin.y - wr.top, cr.right, cr.bottom);
}

// A picture stretched by the stand-in's half-tone StretchBlt to w x h from
// row `srcY`, as GDI values.
QImage stretchedPicture(unsigned id, int w, int h, int srcY = 0)
{
    win::HDC screen = win::GetDC(nullptr);
    win::HDC target = win::CreateCompatibleDC(screen);
    win::HBITMAP canvas = win::CreateCompatibleBitmap(screen, w, h);
    win::HGDIOBJ oldCanvas = win::SelectObject(target, canvas);
    win::HDC source = win::CreateCompatibleDC(screen);
    win::HBITMAP picture = win::LoadBitmap(g_hInstance, MAKEINTRESOURCE(id));
    win::HGDIOBJ oldPicture = win::SelectObject(source, picture);
    // The mode belongs to the target context and has to be set before the stretch. Another mode
    // would give other pixel values than the half-tone picture the tests compare with.
    win::SetStretchBltMode(target, win::HALFTONE);
    // The source height stays the full picture height whatever `srcY` is. The reference half is
    // compared with a picture made from row 1 in just this way.
    win::StretchBlt(target, 0, 0, w, h, source, 0, srcY, korvo::kPictureWidth, korvo::kPictureHeight, win::SRCCOPY);
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the channels
            // are taken apart and put together again instead of copying the number.
            const win::COLORREF c = win::GetPixel(target, x, y);
            out.setPixel(x, y, qRgb(win::GetRValue(c), win::GetGValue(c), win::GetBValue(c)));
        }
    // The old objects go back into their contexts before anything is deleted: GDI does not delete
    // a bitmap that is still selected into a device context.
    win::SelectObject(source, oldPicture);
    win::SelectObject(target, oldCanvas);
    win::DeleteObject(picture);
    win::DeleteObject(canvas);
    win::DeleteDC(source);
    win::DeleteDC(target);
    win::ReleaseDC(nullptr, screen);
    return out;
}

// Pixels of `a` (rows from `top` to `bottom`) that differ from `b` by more
// than 8 in a channel.
int differing(const QImage& a, const QImage& b, int top, int bottom, int bTop = -1)
{
    // A negative `bTop` means the same rows in both images. Otherwise row `top` of `a` is compared
    // with row `bTop` of `b`: with top 232 and bTop 0, row 232 meets row 0 and row 233 meets row
    // 1. Columns are cut to the narrower image but rows are not, so the caller has to keep them
    // inside both.
    if (bTop < 0) bTop = top;
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y - top + bTop);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 8) ++n;
        }
    return n;
}

// The program started on the scripted server, on the fixed desktop.
class KorvoWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion leaves this function with `ctrl` still empty. A derived SetUp carries
        // on after the call unless it asks HasFatalFailure itself.
        ASSERT_TRUE(korvotest::startOnScriptedServer(h, server));
        ctrl = theApp.controller();
    }
    void TearDown() override
    {
        // The test's own reference goes first, so that it does not keep the controller alive
        // through the shutdown. Injected failures are cleared here as well because an assertion
        // may have left the test before its own clearing call.
        ctrl.reset();
        h.shutdown();
        win::clearInjectedFailures();
    }

    // Sends an event and waits until the client handled it (a view-flags
    // event behind it flips the console flag).
    void deliver(int id, std::initializer_list<std::string> args)
    {
        server.server->sendPacket(makePacket(id, args), -1);
        // Asks for the opposite of the present flag, since a repeated value could not be told from
        // one not yet handled. With the console hidden, "true" is sent and the wait ends when
        // consoleShown() turns true; by then the event sent before it has been handled too.
        const bool console = !ctrl->consoleShown();
        server.server->sendPacket(makePacket(13, {console ? "true" : "false", "false", "false"}), -1);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return ctrl->consoleShown() == console; }));
    }
    std::vector<PacketValue> requests(int id)
    {
        // Copies the matching packets in their order of arrival, counted from the start of the
        // server and not from the last call. A test that repeats a request therefore notes the
        // size first, and back() needs a request that has already arrived.
        std::vector<PacketValue> out;
        for (const PacketValue& p : server.coder->packets())
            if (p.id == id) out.push_back(p);
        return out;
    }
    // Waits until `n` requests of `id` arrived.
    bool awaitRequests(int id, std::size_t n)
    {
        // The condition is "at least n", so further requests do not fail it; a test that wants an
        // exact number compares the size afterwards. A false result means the wait ran out, which
        // callers turn into an assertion.
        return win::pumpMessagesUntil([&] { return requests(id).size() >= n; });
    }

    // Members are built in this order and destroyed in reverse: the fixed desktop is there before
    // the program and the server and outlasts both, and the controller reference goes first.
    korvotest::FixedDesktop desktop;
    KorvoHarness h;
    testsupport::LoopbackServer server{{2, 3, 8, 22, 5, 53, 100, 152, 170, 171, 172, 173}};
    boost::shared_ptr<OSPCtrl> ctrl;
};

// A window of its own beside the controller's, whose commands go to a
// recording tray window.
class KorvoProbeDetection : public KorvoWindows {
protected:
    void SetUp() override
    {
        // The base starts the program and fetches `ctrl`, which tip() and the window's texts
        // depend on. The tray window has to exist before the detection window, which receives it
        // as its parent.
        KorvoWindows::SetUp();
        tray.reset(new testsupport::HandlerWindow(10, 10, [this](win::HWND, win::UINT m, win::WPARAM w, win::LPARAM) {
            // Stores the whole WPARAM, not just its low word. The expected 23 and 24 therefore
            // also require the high word, the notification code, to be 0.
            if (m == win::WM_COMMAND) commands.push_back(static_cast<int>(w));
            return m == win::WM_COMMAND;
        }));
        wnd.reset(new CWndProbeDetection(afx::CWnd::FromHandle(tray->hwnd())));
    }
    void TearDown() override
    {
        // The window goes before the parent it was given, and both go before the base shuts the
        // program down.
        wnd.reset();
        tray.reset();
        KorvoWindows::TearDown();
    }
    void place(int x, int y, int w, int hh)
    {
        // Position and size are set in one call without activating the window or changing its
        // place in the stacking order. settleGui then lets the resulting messages run, so that
        // callers measure a finished layout.
        wnd->SetWindowPos(nullptr, x, y, w, hh, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        testsupport::settleGui();
    }
    void showAt(int x, int y, int w, int hh)
    {
        place(x, y, w, hh);
        wnd->ShowWindow(win::SW_SHOW);
        testsupport::settleGui();
    }
    void tip(const std::string& name, double diameter)
    {
        // The name and the diameter are kept by the controller; UpdateInfo makes the window fetch
        // them and fit its font anew. A test that changes the controller's texts directly has to
        // call UpdateInfo itself.
        ctrl->setActiveTip(name);
        ctrl->setActiveTipValue(diameter);
        wnd->UpdateInfo();
    }

    std::unique_ptr<testsupport::HandlerWindow> tray;
    std::unique_ptr<CWndProbeDetection> wnd;
    std::vector<int> commands;
};

// Needs neither the server nor the controller, just the registered pictures. It checks the drawn
// pixels, the bitmaps loaded under the same ids, and the two functions that choose an id from a
// state.
TEST(KorvoPictures, EachStateHasItsOwnPictureOnTheWindowsBackground)
{
    korvo::registerProbeDetectionPictures();
    const std::vector<unsigned> ids = {129, 130, 132, 133, 134, 135, 136, 172, 173, 174,
                                       177, 178, 179, 182, 183, 184, 189, 190, 191};
    // Collects the pixel data itself, so two ids with the same drawing would fall together and
    // leave fewer entries than the 19 ids.
    std::set<std::vector<std::uint32_t>> distinct;
    // Five columns and four rows of 146 x 120 cells hold the 19 pictures of 145 x 119, which
    // leaves a white line between neighbours. Index 18 lands in column 3 of row 3, at (438, 360).
    QImage sheet(5 * 146, 4 * 120, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        const std::vector<std::uint32_t> px = korvo::drawPicture(ids[i]);
        // The size is asserted because the corner checks index straight into the data, stored row
        // by row: 290 is the top right, 237 * 291 = 68967 the bottom left and 69257 the last
        // pixel.
        ASSERT_EQ(px.size(), std::size_t(291 * 238));
        distinct.insert(px);
        // The corners are the background (221, 227, 228).
        for (std::size_t at : {std::size_t(0), std::size_t(290), std::size_t(237 * 291), px.size() - 1})
            EXPECT_EQ(px[at], 0xDDE3E4u);
        afx::CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(ids[i]));
        win::BITMAP info{};
        bitmap.GetBitmap(&info);
        EXPECT_EQ(info.bmWidth, 291);
        EXPECT_EQ(info.bmHeight, 238);
        const QImage small = stretchedPicture(ids[i], 145, 119);
        QImage framed = sheet;
        for (int y = 0; y < 119; ++y)
            for (int x = 0; x < 145; ++x) sheet.setPixel(int(i % 5) * 146 + x, int(i / 5) * 120 + y, small.pixel(x, y));
    }
    EXPECT_EQ(distinct.size(), ids.size());
    // 131 lies between two ids in use but names no picture. An unknown id gives an empty result
    // and not a blank picture.
    EXPECT_TRUE(korvo::drawPicture(131).empty());
    testsupport::saveScreenshot(sheet, "all");

    // The table of pictures by state.
    const int stylus[6] = {136, 134, 135, 179, 133, 189};
    // The index is the state. 0 in the first place stands for no picture, as there is no reference
    // to show in state 0, while the stylus has a picture, 136, in that state too.
    const int fixed[6] = {0, 129, 130, 177, 132, 190};
    const int dynamic[6] = {0, 172, 174, 178, 173, 191};
    for (int s = 0; s <= 5; ++s) {
        EXPECT_EQ(korvo::stylusPicture(s, true), unsigned(stylus[s]));
        // With measuring off, states 1 to 5 share one picture, whatever they show otherwise: 183
        // for the stylus, 184 for a static reference and 182 for a dynamic one. State 0 looks the
        // same with measuring on or off.
        EXPECT_EQ(korvo::stylusPicture(s, false), s == 0 ? 136u : 183u);
        EXPECT_EQ(korvo::referencePicture(s, true, false), unsigned(fixed[s]));
        EXPECT_EQ(korvo::referencePicture(s, true, true), unsigned(dynamic[s]));
        EXPECT_EQ(korvo::referencePicture(s, false, false), s == 0 ? 0u : 184u);
        EXPECT_EQ(korvo::referencePicture(s, false, true), s == 0 ? 0u : 182u);
    }
    // States on both sides of the range 0 to 5 have to give 0 and must not read past the tables.
    // The window accepts such states and then paints just its background.
    for (int s : {-1, 6, 42}) {
        EXPECT_EQ(korvo::stylusPicture(s, true), 0u);
        EXPECT_EQ(korvo::referencePicture(s, true, true), 0u);
    }
}

TEST_F(KorvoProbeDetection, TheReferenceHalfChangesOnlyTheHeight)
{
    // Compared exactly, without a tolerance: the expected value is the same division of the same
    // two numbers. 483 is 245 plus 238, the height of one more picture.
    EXPECT_EQ(wnd->getRatio(), 299.0 / 245.0);
    wnd->SetDynRBState(3);
    EXPECT_EQ(wnd->getRatio(), 299.0 / 483.0);
    wnd->SetDynRBState(0);

    struct Row {
        int width, oneHeight, twoHeight;
    };
    // Heights are the width divided by the ratio, truncated. For 250: 250 * 245 / 299 = 204.85
    // gives 204, and 250 * 483 / 299 = 403.85 gives 403.
    for (const Row& row : {Row{299, 245, 483}, Row{250, 204, 403}, Row{77, 63, 124}}) {
        SCOPED_TRACE(row.width);
        place(300, 200, row.width, row.oneHeight);
        // Going from state 1 to 2 must leave the tall height alone, since the size depends on
        // whether there is a reference and not on which state it has. The step back to 0 has to
        // restore the first height exactly, without loss from rounding.
        const std::vector<std::pair<int, int>> steps = {{1, row.twoHeight}, {2, row.twoHeight}, {0, row.oneHeight}};
        for (const auto& step : steps) {
            wnd->SetDynRBState(step.first);
            const win::RECT r = korvotest::windowRectOf(wnd->m_hWnd);
            EXPECT_EQ(r.left, 300);
            EXPECT_EQ(r.top, 200);
            EXPECT_EQ(r.right - r.left, row.width);
            EXPECT_EQ(r.bottom - r.top, step.second) << "state " << step.first;
        }
    }
    // An unchanged state changes nothing.
    wnd->SetDynRBState(0);
    // 63 is the height left by the last row above, where the window is 77 wide.
    EXPECT_EQ(korvotest::windowRectOf(wnd->m_hWnd).bottom - korvotest::windowRectOf(wnd->m_hWnd).top, 63);
    wnd->SetProbeState(4);
    wnd->SetProbeState(4);
    EXPECT_EQ(wnd->probeState(), 4);
    // States beyond 5 are kept; they have no picture.
    wnd->SetProbeState(9);
    EXPECT_EQ(wnd->probeState(), 9);
}

TEST_F(KorvoProbeDetection, SizingKeepsTheRatioAndTheTrackingLimits)
{
    // From (100, 100)-(399, 345), 299 x 245, the edge dragged to the proposed
    // rectangle; the expected edges by hand (ratio 299 / 245).
    struct Row {
        win::UINT side;
        win::RECT proposed, expected;
    };
    // Dragging the left or right edge keeps the width and derives the height. The top, the bottom
    // and the corners keep the height and derive the width, so a corner's proposed width is
    // dropped: the top left proposes 90 for the left edge and gets 161. At the bottom left the
    // left edge stays at 80 and the right one moves instead, to 80 + 366.12 = 446.
    const std::vector<Row> rows = {
        {win::WMSZ_RIGHT, {100, 100, 460, 345}, {100, 100, 460, 394}},    // 360 * 245 / 299 = 294.98
        {win::WMSZ_LEFT, {160, 100, 399, 345}, {160, 100, 399, 295}},     // 239 * 245 / 299 = 195.84
        {win::WMSZ_TOP, {100, 150, 399, 345}, {161, 150, 399, 345}},      // 399 - 195 * 299 / 245 = 161.02
        {win::WMSZ_TOPLEFT, {90, 150, 399, 345}, {161, 150, 399, 345}},
        {win::WMSZ_TOPRIGHT, {100, 150, 420, 345}, {182, 150, 420, 345}}, // 420 - 237.98
        {win::WMSZ_BOTTOM, {100, 100, 399, 400}, {100, 100, 466, 400}},   // 100 + 300 * 299 / 245 = 466.12
        {win::WMSZ_BOTTOMLEFT, {80, 100, 399, 400}, {80, 100, 446, 400}},
        {win::WMSZ_BOTTOMRIGHT, {100, 100, 500, 300}, {100, 100, 344, 300}}, // 100 + 200 * 299 / 245 = 344.08
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.side);
        win::RECT r = row.proposed;
        // WM_SIZING passes a pointer to the proposed rectangle, and the window corrects it in
        // place. SendMessage returns after the handler has run, so `r` can be read at once; TRUE
        // tells that the message was processed.
        EXPECT_EQ(win::SendMessage(wnd->m_hWnd, win::WM_SIZING, row.side, reinterpret_cast<win::LPARAM>(&r)), TRUE);
        EXPECT_EQ(r.left, row.expected.left);
        EXPECT_EQ(r.top, row.expected.top);
        EXPECT_EQ(r.right, row.expected.right);
        EXPECT_EQ(r.bottom, row.expected.bottom);
    }
    // With the reference half the ratio is 299 / 483.
    wnd->SetDynRBState(1);
    win::RECT r{100, 100, 400, 600};
    win::SendMessage(wnd->m_hWnd, win::WM_SIZING, win::WMSZ_RIGHT, reinterpret_cast<win::LPARAM>(&r));
    EXPECT_EQ(r.bottom, 584);  // 100 + 300 * 483 / 299 = 584.6

    // Tracking limits: 50 and 400 wide, the heights by the ratio.
    for (const auto& limits : {std::make_tuple(0, 40, 327), std::make_tuple(2, 80, 646)}) {
        // Heights are truncated like everywhere here. For one picture 50 * 245 / 299 = 40.97 gives
        // 40 and 400 * 245 / 299 = 327.76 gives 327; with the reference half 80.77 gives 80 and
        // 646.15 gives 646.
        wnd->SetDynRBState(std::get<0>(limits));
        win::MINMAXINFO info{};
        win::SendMessage(wnd->m_hWnd, win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, 50);
        EXPECT_EQ(info.ptMinTrackSize.y, std::get<1>(limits));
        EXPECT_EQ(info.ptMaxTrackSize.x, 400);
        EXPECT_EQ(info.ptMaxTrackSize.y, std::get<2>(limits));
    }

    // A stored size: the width from the height, within the limits, the
    // height from the width.
    struct Stored {
        int cx, cy, wantCx, wantCy;
    };
    // Stored sizes are those of one picture, so the ratio has to be 299 / 245 again before they
    // are adapted.
    wnd->SetDynRBState(0);
    // For 20 x 30 the height gives 36.6, which is raised to the limit of 50, and 50 gives the
    // height 40. For 600 x 300 it gives 366, and 366 gives 299. For 100 x 900 it gives 1098, cut
    // to 400, and 400 gives 327.
    for (const Stored& s : {Stored{20, 30, 50, 40}, Stored{600, 300, 366, 299}, Stored{100, 900, 400, 327},
                            Stored{299, 245, 299, 245}}) {
        int cx = s.cx, cy = s.cy;
        wnd->adaptStoredSize(cx, cy);
        EXPECT_EQ(cx, s.wantCx) << s.cx << " x " << s.cy;
        EXPECT_EQ(cy, s.wantCy) << s.cx << " x " << s.cy;
    }
    // Every size the sizing rules give comes back unchanged: the height from
    // a width (edge drags, the reference half) and the width from a height,
    // truncated or rounded up (corner drags).
    const double ratio = wnd->getRatio();
    // This is more than the height rule alone can do. A width of 250 has the height 204, but 204 *
    // 299 / 245 = 248.96 would give 248. A pair that already fits has to be recognised and left as
    // it is, or a window would shrink a little with each start.
    for (int w = 50; w <= 400; ++w) {
        int cx = w, cy = static_cast<int>(w / ratio);
        wnd->adaptStoredSize(cx, cy);
        EXPECT_EQ(cx, w);
        EXPECT_EQ(cy, static_cast<int>(w / ratio)) << w;
    }
    // Starts at 41 because a height of 40 belongs to a width of 48.8, below the limit of 50. A
    // height of 41 gives 50.04, so 50 and 51 are both tried; 327 gives 399.07, so 399 and 400 are.
    for (int hh = 41; hh <= 327; ++hh)
        for (const int w : {static_cast<int>(hh * ratio), static_cast<int>(std::ceil(hh * ratio))}) {
            if (w < 50 || w > 400) continue;
            int cx = w, cy = hh;
            wnd->adaptStoredSize(cx, cy);
            EXPECT_EQ(cx, w) << hh;
            EXPECT_EQ(cy, hh) << w;
        }
    // With no width given, the height decides: 245 belongs to exactly 299.
    int cx = 0, cy = 245;
    wnd->adaptToRatio(cx, cy);
    EXPECT_EQ(cx, 299);
    EXPECT_EQ(cy, 245);
}

// Drags on each edge and corner from (100, 100)-(399, 345): the dragged
// edges follow the mouse within the tracking limits, then the ratio rule;
// the expected rectangles as in the table above.
TEST_F(KorvoProbeDetection, BorderDragsKeepTheRatioAndTheTrackingLimits)
{
    struct Drag {
        int atX, atY;  // the pressed point: 0 left or top, 1 middle, 2 right or bottom
        int dx, dy;
        win::RECT expected;
    };
    const std::vector<Drag> drags = {
        {2, 1, 61, 0, {100, 100, 460, 394}},     // right
        {0, 1, 60, 0, {160, 100, 399, 295}},     // left
        {1, 0, 0, 50, {161, 150, 399, 345}},     // top
        {0, 0, -10, 50, {161, 150, 399, 345}},   // top left
        {2, 0, 21, 50, {182, 150, 420, 345}},    // top right
        {1, 2, 0, 55, {100, 100, 466, 400}},     // bottom
        {0, 2, -20, 55, {80, 100, 446, 400}},    // bottom left
        {2, 2, 101, -45, {100, 100, 344, 300}},  // bottom right
        {2, 1, 200, 0, {100, 100, 500, 427}},    // right, stopped at 400 wide: 400 * 245 / 299 = 327.76
        {0, 1, 280, 0, {349, 100, 399, 140}},    // left, stopped at 50 wide: 50 * 245 / 299 = 40.97
    };
    testsupport::InputDriver input;
    for (const Drag& d : drags) {
        SCOPED_TRACE(std::to_string(d.atX) + "," + std::to_string(d.atY) + " by " + std::to_string(d.dx) + "," +
                     std::to_string(d.dy));
        // Puts the window back to the same rectangle before each drag, so that a row does not
        // build on the result of the one before.
        showAt(100, 100, 299, 245);
        // The points lie 2 pixels inside the outer rectangle (100, 100)-(399, 345), on the sizing
        // border. The edge moves by the mouse's distance and does not jump to it: pressed at 397
        // and dragged by 61, the right edge goes from 399 to 460.
        const int xs[] = {102, 250, 397}, ys[] = {102, 222, 343};
        const win::POINT from{xs[d.atX], ys[d.atY]};
        input.dragOnScreen(wnd->m_hWnd, from, win::POINT{from.x + d.dx, from.y + d.dy});
        const win::RECT r = korvotest::windowRectOf(wnd->m_hWnd);
        EXPECT_EQ(r.left, d.expected.left);
        EXPECT_EQ(r.top, d.expected.top);
        EXPECT_EQ(r.right, d.expected.right);
        EXPECT_EQ(r.bottom, d.expected.bottom);
    }
}

TEST_F(KorvoProbeDetection, TheTextsComeFromTheController)
{
    struct Row {
        double diameter;
        const char* shown;
    };
    // The diameter is shown with just the digits it needs: 6 has no decimal point and 0.125 keeps
    // all three places. A diameter of 0 is still a value and is shown.
    for (const Row& row : {Row{2.5, "2.5"}, Row{6, "6"}, Row{10, "10"}, Row{0, "0"}, Row{0.125, "0.125"}}) {
        tip("T1", row.diameter);
        EXPECT_EQ(wnd->tipName(), "T1");
        // The words around the number are looked up by their text ids, so the check does not
        // depend on a certain language.
        EXPECT_EQ(wnd->tipInfo(), korvotest::korvoText(216) + row.shown + korvotest::korvoText(326));
    }
    // Without a tip name the diameter is not shown either, although 2.5 is still set in the
    // controller.
    tip("", 2.5);
    EXPECT_EQ(wnd->tipName(), "");
    EXPECT_EQ(wnd->tipInfo(), "");

    // The two lists belong together by position, so REF has 4 and OTHER 7. The window shows the
    // controller's count against the number of the current reference frame: a count of 3 with REF
    // reads "  3/4".
    ctrl->setStiffsetList({"REF", "OTHER"}, {4, 7});
    ctrl->setReferenceFrame("REF", false);
    ctrl->setCSCount(3);
    wnd->UpdateInfo();
    EXPECT_EQ(wnd->refName(), "REF");
    EXPECT_EQ(wnd->refInfo(), "  3/4");
    // A name missing from the list is not an error: its number counts as 0 and the text reads "
    // 2/0". An empty name gives no text at all.
    ctrl->setReferenceFrame("UNKNOWN", false);
    ctrl->setCSCount(2);
    wnd->UpdateInfo();
    EXPECT_EQ(wnd->refInfo(), "  2/0");
    ctrl->setReferenceFrame("", false);
    wnd->UpdateInfo();
    EXPECT_EQ(wnd->refInfo(), "");
    // Without info texts no font.
    EXPECT_EQ(wnd->fontSize(), 0.0);

    // The font fit: too low a band gives 0; otherwise the largest size (up
    // to 10 x the fit measured at 10 points) at which the painted texts fit
    // side by side, with a gap, inside the margins.
    tip("T1", 2.5);
    place(0, 0, 50, 40);
    EXPECT_EQ(wnd->fontSize(), 0.0);
    // The largest window for one picture. Its frame takes 16 pixels each way, which leaves a
    // client area of 384 x 311 and a band from row 4 * 311 / 5 = 248 down, 63 rows high.
    place(0, 0, 400, 327);
    win::RECT band;
    wnd->getTipRect(band);
    afx::CRect client;
    wnd->GetClientRect(&client);
    EXPECT_EQ(band.left, 5);
    EXPECT_EQ(band.top, 4 * client.Height() / 5);
    EXPECT_EQ(band.right, client.Width());
    EXPECT_EQ(band.bottom, client.Height());
    // The band's left edge already holds the left margin. The two fives taken off here are the
    // right margin and the gap between the name and the diameter, so 384 - 5 - 5 - 5 = 369 pixels
    // are left for both texts.
    const int room = band.right - band.left - 5 - 5;
    afx::CClientDC dc(wnd.get());
    // Measures a text the way the window paints it, at 96 dots to the inch: 10 points are 13.33
    // pixels, truncated to 13, and the negative height asks for the character height without the
    // inner leading. The old font is selected back before `font` goes out of scope.
    const auto extent = [&](const char* face, double points, const std::string& s) {
        win::LOGFONT lf{};
        lf.lfHeight = -static_cast<win::LONG>(points * 96 / 72);
        lf.lfWeight = win::FW_BOLD;
        lf.lfCharSet = win::DEFAULT_CHARSET;
        std::strcpy(lf.lfFaceName, face);
        afx::CFont font;
        font.CreateFontIndirect(&lf);
        afx::CFont* old = dc.SelectObject(&font);
        const afx::CSize size = dc.GetTextExtent(s.c_str(), int(s.size()));
        dc.SelectObject(old);
        return size;
    };
    // Measures the texts again at the size the window chose, the name at 0.7 of it. Text widths do
    // not grow quite evenly with the font size, so the chosen size may be below the computed
    // bound, but not by more than a fifth.
    const auto expectFits = [&](const std::string& name, double bound) {
        const double size = wnd->fontSize();
        const afx::CSize info = extent("Verdana", size, wnd->tipInfo()), small = extent("Tahoma", 0.7 * size, name);
        EXPECT_LE(info.cx + small.cx, room) << name << " at " << size;
        EXPECT_LE(std::max(info.cy, small.cy), band.bottom - band.top) << name << " at " << size;
        EXPECT_LE(size, bound);
        EXPECT_GT(size, 0.8 * bound) << "no smaller than needed";
    };
    // The measure at 10 points, with 7 = 0.7 * 10 for the name. `rx` and `ry` tell by how much
    // both texts together could grow in width and in height, and the smaller of them decides.
    const afx::CSize a = extent("Verdana", 10, wnd->tipInfo()), b = extent("Tahoma", 7, "T1");
    const double rx = double(room) / (a.cx + b.cx);
    const double ry = double(band.bottom - band.top) / std::max(a.cy, b.cy);
    // Makes sure that this case is not the one of too low a band, in which the size would be 0.
    ASSERT_GE(ry, 1.0);
    expectFits("T1", 10 * std::min(rx, ry));
    // Texts wider than the band at 10 points but not too low: a smaller
    // font, not the 10 points that run out of the band.
    const std::string longName(70, 'W');
    tip(longName, 2.5);
    const double longFit = double(room) / (a.cx + extent("Tahoma", 7, longName).cx);
    // Confirms that the 70 letters are wider than the band at 10 points; otherwise the row would
    // not test shrinking.
    ASSERT_LT(longFit, 1.0);
    expectFits(longName, 10 * longFit);
    tip("T1", 2.5);
    // The reference's texts are fitted too: a longer count text lowers the
    // size.
    ctrl->setStiffsetList({"REF"}, {1234567});
    ctrl->setReferenceFrame("REF", false);
    ctrl->setCSCount(1234567);
    wnd->SetDynRBState(1);
    wnd->UpdateInfo();
    // The tip's texts are the same as in the first fit, so a size below that bound can come just
    // from the long "1234567/1234567" of the reference. Both halves share one font size.
    EXPECT_LT(wnd->fontSize(), 10 * std::min(rx, ry));
}

// At every size the window allows, whatever the tip's name, the painted
// texts keep inside their band: nothing in the right margin, nothing in the
// gap left of the diameter, and nothing left of the band.
TEST_F(KorvoProbeDetection, TheTipTextsStayInsideTheirBandAtEverySize)
{
    wnd->SetProbeState(1);
    wnd->SetMeasureEnabled(true);
    int drawn = 0;
    for (const char* name : {"T1", "SIMTIP", "A_RATHER_LONG_TIP_NAME"}) {
        for (const int width : {50, 120, 200, 291, 400}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(width));
            tip(name, 3.0);
            showAt(300, 100, width, static_cast<int>(width / wnd->getRatio()));
            const QImage image = testsupport::grabWindow(wnd->m_hWnd).convertToFormat(QImage::Format_RGB32);
            win::RECT band;
            wnd->getTipRect(band);
            afx::CRect client;
            wnd->GetClientRect(&client);
            // The grab holds the frame: the client area's origin in it.
            win::POINT origin{0, 0};
            win::ClientToScreen(wnd->m_hWnd, &origin);
            const win::RECT outer = korvotest::windowRectOf(wnd->m_hWnd);
            // The frame's width to the left of and above the client area. Without it the columns
            // looked at would be shifted against those of the band.
            const int dx = origin.x - outer.left, dy = origin.y - outer.top;
            ASSERT_GE(image.width(), dx + client.Width());
            // The texts are black; the pictures hold no black.
            std::vector<bool> ink(static_cast<std::size_t>(client.Width()), false);
            // Marks each column that holds at least one fully black pixel in the band's rows. The
            // mask drops the alpha byte, and softened edge pixels of a letter do not count as ink.
            for (int y = band.top; y < band.bottom; ++y)
                for (int x = 0; x < client.Width(); ++x)
                    if ((image.pixel(dx + x, dy + y) & 0xFFFFFF) == 0) ink[static_cast<std::size_t>(x)] = true;
            const double size = wnd->fontSize();
            // A band too low for any text has to stay empty. Such sizes are left out of the count
            // of drawn cases.
            if (size <= 0) {
                EXPECT_EQ(std::count(ink.begin(), ink.end(), true), 0);
                continue;
            }
            ++drawn;
            afx::CClientDC dc(wnd.get());
            win::LOGFONT lf{};
            lf.lfHeight = -static_cast<win::LONG>(size * 96 / 72);
            lf.lfWeight = win::FW_BOLD;
            std::strcpy(lf.lfFaceName, "Verdana");
            afx::CFont font;
            font.CreateFontIndirect(&lf);
            afx::CFont* old = dc.SelectObject(&font);
            const int infoWidth = dc.GetTextExtent(wnd->tipInfo().c_str(), int(wnd->tipInfo().size())).cx;
            dc.SelectObject(old);
            // The diameter stands at the right margin, so its left edge follows from its measured
            // width. The name has what remains to the left, less the gap.
            const int infoLeft = band.right - 5 - infoWidth;
            for (int x = 0; x < client.Width(); ++x) {
                // Three zones must hold no ink: left of the band, the 5 columns of the right
                // margin and the 5 columns before the diameter. A name that is not cut off in time
                // shows up in the third.
                const bool free = x < band.left || x >= band.right - 5 || (x >= infoLeft - 5 && x < infoLeft);
                EXPECT_FALSE(free && ink[static_cast<std::size_t>(x)]) << "ink at column " << x;
            }
            // Without this check an empty band would pass the test above. The range ends before
            // the gap, so the diameter's ink does not count for the name; the max keeps the range
            // from ending left of the band.
            EXPECT_TRUE(std::count(ink.begin(), ink.begin() + std::max(band.left, infoLeft - 5), true) > 0)
                << "the name is drawn";
        }
    }
    // Three names at five widths make 15 cases. At least 10 have to draw text, so that the test
    // cannot pass by skipping them.
    EXPECT_GE(drawn, 10);
}

TEST_F(KorvoProbeDetection, ThePicturesFollowTheStatesAndNoTextIsDrawnWithoutInfo)
{
    // Neither a tip nor a reference name is set here, so no text covers the pictures and whole
    // areas can be compared.
    showAt(500, 100, 299, 245);
    afx::CRect client;
    wnd->GetClientRect(&client);
    const int w = client.Width(), hh = client.Height();
    // Without texts the whole client area is the stretched picture.
    for (const auto& state : {std::make_pair(0, false), std::make_pair(1, true), std::make_pair(4, true),
                              std::make_pair(4, false), std::make_pair(7, true)}) {
        SCOPED_TRACE(state.first);
        wnd->SetProbeState(state.first);
        wnd->SetMeasureEnabled(state.second);
        const QImage shown = clientImage(wnd->m_hWnd);
        const unsigned id = korvo::stylusPicture(state.first, state.second);
        if (id == 0) {
            // No picture: only the background.
            QImage plain(w, hh, QImage::Format_RGB32);
            plain.fill(qRgb(221, 227, 228));
            EXPECT_EQ(differing(shown, plain, 0, hh), 0);
        } else {
            EXPECT_EQ(differing(shown, stretchedPicture(id, w, hh), 0, hh), 0);
        }
    }
    // The reference half, static then dynamic by the controller's flag.
    wnd->SetProbeState(1);
    wnd->SetMeasureEnabled(true);
    wnd->SetDynRBState(2);
    testsupport::settleGui();
    wnd->GetClientRect(&client);
    // The state change has made the window 483 high. Its client height is 467 and `p` is 233, the
    // end of the upper picture.
    const int h2 = client.Height(), p = h2 / 2;
    for (const bool dynamic : {false, true}) {
        // The empty name keeps the reference's text away while the flag changes. The flag is in
        // the controller and the window's state stays at 2, so Invalidate is needed to have the
        // picture painted again.
        ctrl->setReferenceFrame("", dynamic);
        wnd->Invalidate(FALSE);
        const QImage shown = clientImage(wnd->m_hWnd);
        // Stops one row before the end of the upper picture, because the lower one starts at row p
        // - 1 and covers that row.
        EXPECT_EQ(differing(shown, stretchedPicture(134, w, p), 0, p - 1), 0);
        // The lower picture is one row higher than the remaining space, 467 - 233 + 1 = 235, and
        // starts at row 1 of its source. The comparison lays row 232 of the window on row 0 of
        // this image.
        const QImage lower = stretchedPicture(dynamic ? 174 : 130, w, h2 - p + 1, 1);
        EXPECT_EQ(differing(shown, lower, p - 1, h2, 0), 0) << "dynamic " << dynamic;
    }
    // Measuring off: both crossed out.
    wnd->SetMeasureEnabled(false);
    const QImage off = clientImage(wnd->m_hWnd);
    // The flag is still set from the loop's last round, so the lower half shows 182, the
    // crossed-out dynamic reference, and not 184.
    EXPECT_EQ(differing(off, stretchedPicture(183, w, p), 0, p - 1), 0);
    EXPECT_EQ(differing(off, stretchedPicture(182, w, h2 - p + 1, 1), p - 1, h2, 0), 0);
}

TEST_F(KorvoProbeDetection, DoubleClicksOnThePicturesSendTheirCommands)
{
    testsupport::InputDriver input;
    struct Row {
        int reference;  // the reference state
        bool allowTip;
        win::POINT at;  // client point
        int command;    // 0: none
    };
    // Client 283 x 229 without a reference: hot x 59..203 ((60 * 283) / 291 = 58,
    // (210 * 283) / 291 = 204), y 39..158 (40 * 229 / 238 = 38.4, 165 * 229 / 238 = 158.8).
    // Client 283 x 467 with one: y 40..161 in each half (39.2, 161.9), the
    // lower half from 233 on.
    const std::vector<Row> rows = {
        {0, true, {100, 100}, 23}, {0, false, {100, 100}, 0}, {0, true, {58, 100}, 0},  {0, true, {59, 100}, 23},
        {0, true, {203, 100}, 23}, {0, true, {204, 100}, 0},  {0, true, {100, 38}, 0},  {0, true, {100, 39}, 23},
        {0, true, {100, 158}, 23}, {0, true, {100, 159}, 0},  {0, true, {100, 210}, 0},
        {1, true, {100, 100}, 23}, {1, false, {100, 100}, 0}, {1, true, {100, 39}, 0},  {1, true, {100, 161}, 23},
        {1, true, {100, 162}, 0},  {1, true, {100, 233}, 0},  {1, false, {100, 300}, 24}, {1, true, {100, 272}, 0},
        {1, true, {100, 273}, 24}, {1, true, {100, 394}, 24}, {1, true, {100, 395}, 0},  {1, true, {30, 300}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.reference) + " (" + std::to_string(row.at.x) + ", " + std::to_string(row.at.y) + ")");
        // The state comes before the size: changing it sets a new height itself, which showAt then
        // fixes to the one the points were computed for.
        wnd->SetDynRBState(row.reference);
        showAt(300, 100, 299, row.reference ? 483 : 245);
        afx::CRect client;
        wnd->GetClientRect(&client);
        // The points in the table lie right on the edges of the hot areas, so they mean something
        // just for this client size; another frame width would shift the edges.
        ASSERT_EQ(client.Width(), 283);
        ASSERT_EQ(client.Height(), row.reference ? 467 : 229);
        // The flag blocks the tip command 23 in the upper half. It has no effect on 24 in the
        // lower one, as the row with `false` at (100, 300) shows.
        ctrl->setAllowTipSelect(row.allowTip);
        commands.clear();
        input.doubleClick(wnd->m_hWnd, row.at);
        // An empty list is expected where nothing may be sent, and exactly one entry otherwise, so
        // a command sent twice for one double click fails too.
        EXPECT_EQ(commands, row.command ? std::vector<int>{row.command} : std::vector<int>{});
        // A double click does not move the window.
        EXPECT_EQ(korvotest::windowRectOf(wnd->m_hWnd).left, 300);
    }

    // A drag on the face moves the window.
    wnd->SetDynRBState(0);
    showAt(300, 100, 299, 245);
    // (The driver's points follow the window as it moves.)
    input.press(wnd->m_hWnd, {100, 100});
    // The mouse goes 60 to the right and 30 up, so the window goes from (300, 100) to (360, 70).
    // Client point (100, 100) is then under the mouse again, and the release there adds no
    // movement.
    input.move(wnd->m_hWnd, {160, 70});
    input.release(wnd->m_hWnd, {100, 100});
    testsupport::settleGui();
    const win::RECT moved = korvotest::windowRectOf(wnd->m_hWnd);
    EXPECT_EQ(moved.left, 360);
    EXPECT_EQ(moved.top, 70);
    EXPECT_EQ(moved.right - moved.left, 299);
    // Outside the button the face is client area.
    EXPECT_EQ(win::SendMessage(wnd->m_hWnd, win::WM_NCHITTEST, 0, win::MAKELPARAM(400, 150)), win::HTCLIENT);
}

TEST_F(KorvoProbeDetection, AnEraseWithoutDeviceContextIsAnError)
{
    testsupport::LogCapture log("Trovix");
    EXPECT_TRUE(testsupport::raises<KorvoError>([&] { wnd->OnEraseBkgnd(nullptr); },
                                                "The device-context object is incorrect"));
    bool logged = false;
    // 40000 is log4cplus's ERROR level. The error has to reach the log as well as the caller.
    for (const auto& e : log.snapshot())
        logged = logged || (e.first == 40000 && e.second.find("The device-context object is incorrect") != std::string::npos);
    EXPECT_TRUE(logged);
    // Every operation traces its entry and exit.
    wnd->SetProbeState(2);
    const std::vector<std::string> traces = log.messages(log4cplus::TRACE_LOG_LEVEL);
    const std::vector<std::string> wanted = {"CWndProbeDetection::SetProbeState begin (nState = 2)",
                                             "CWndProbeDetection::SetProbeState end"};
    // Searches for the two messages directly after one another, so nothing else may be traced
    // between the entry and the exit.
    EXPECT_NE(std::search(traces.begin(), traces.end(), wanted.begin(), wanted.end()), traces.end());
    wnd->getRatio();
    // rfind from position 0 is a test for the beginning of the text. It leaves out the further
    // digits of 299 / 245 = 1.2204.
    EXPECT_EQ(log.messages(log4cplus::TRACE_LOG_LEVEL).back().rfind("CWndProbeDetection::getRatio end (dRatio = 1.22", 0), 0u);
}

TEST_F(KorvoProbeDetection, TheControllersWindowIsPlacedAndStoresTheSizeOfOnePicture)
{
    const boost::shared_ptr<CWndProbeDetection> own = ctrl->detectionWindow();
    ASSERT_TRUE(own);
    EXPECT_FALSE(ctrl->isDetectionWindowVisible());
    const win::RECT r = korvotest::windowRectOf(own->m_hWnd);
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, 291);
    ctrl->showDetectionWindow(true);
    EXPECT_TRUE(ctrl->isDetectionWindowVisible());
    ctrl->showDetectionWindow(false);
    EXPECT_FALSE(ctrl->isDetectionWindowVisible());
    // Hiding does not destroy the window: the controller still has the same object, with its
    // states and its place.
    EXPECT_EQ(ctrl->detectionWindow(), own);

    // The sensor status and the advice tell it whether measuring is possible.
    ctrl->setSensorStatusValue(9);
    // Compares with the controller's own answer, as that may depend on more than the sensor
    // status. What matters is that the window was told.
    EXPECT_EQ(own->measureEnabled(), ctrl->canMeasure());
    ctrl->setSensorStatusValue(1);
    EXPECT_EQ(own->measureEnabled(), ctrl->canMeasure());
    // The reference frame event refreshes its texts.
    ctrl->setStiffsetList({"REF"}, {4});
    // UpdateInfo is not called here: handling the event has to refresh the texts by itself. The
    // count has not been set, hence the 0 before the slash.
    deliver(10, {"REF", "true"});
    EXPECT_EQ(own->refName(), "REF");
    EXPECT_EQ(own->refInfo(), "  0/4");

    // At exit the size of one picture is stored.
    own->SetWindowPos(nullptr, 700, 300, 250, 204, win::SWP_NOZORDER);
    // Makes the window 403 high just before the exit. The stored height has to be 204 all the
    // same, or the next start would take the height of two pictures for that of one.
    own->SetDynRBState(2);
    EXPECT_EQ(korvotest::windowRectOf(own->m_hWnd).bottom, 300 + 403);
    // The test's reference is released before the shutdown, and `ctrl` is fetched anew after the
    // next start because that makes another controller.
    ctrl.reset();
    h.shutdown();
    OSPSettings stored("1.1");
    ASSERT_TRUE(stored.readWindowPositions());
    int x = 0, y = 0, w = 0, hh = 0;
    ASSERT_TRUE(stored.windowRect("DetectionWnd", x, y, w, hh));
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, 300);
    EXPECT_EQ(w, 250);
    EXPECT_EQ(hh, 204);

    // The next start gives it that rectangle again, and the next exit stores
    // it unchanged.
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    ctrl = theApp.controller();
    ASSERT_TRUE(ctrl->detectionWindow());
    const win::RECT again = korvotest::windowRectOf(ctrl->detectionWindow()->m_hWnd);
    EXPECT_EQ(again.left, 700);
    EXPECT_EQ(again.top, 300);
    EXPECT_EQ(again.right - again.left, 250);
    EXPECT_EQ(again.bottom - again.top, 204);
    ctrl.reset();
    h.shutdown();
    // Read again because `stored` still holds what it took from the first exit.
    ASSERT_TRUE(stored.readWindowPositions());
    ASSERT_TRUE(stored.windowRect("DetectionWnd", x, y, w, hh));
    // Guards against a slow drift: a width taken from the height 204 alone would be 248 and would
    // get smaller with each restart.
    EXPECT_EQ(std::vector<int>({x, y, w, hh}), std::vector<int>({700, 300, 250, 204}));

    // A size the window cannot have is fitted at the next start.
    stored.setWindowRect("DetectionWnd", 650, 320, 30, 300);
    ASSERT_TRUE(stored.saveWindowPositions());
    ASSERT_TRUE(h.start(widgetry::kNoAnswer));
    ctrl = theApp.controller();
    ASSERT_TRUE(ctrl->detectionWindow());
    const win::RECT placed = korvotest::windowRectOf(ctrl->detectionWindow()->m_hWnd);
    EXPECT_EQ(placed.left, 650);
    EXPECT_EQ(placed.top, 320);
    EXPECT_EQ(placed.right - placed.left, 366);  // 300 * 299 / 245 = 366.1
    EXPECT_EQ(placed.bottom - placed.top, 299);  // 366 * 245 / 299 = 299.9
}

TEST_F(KorvoProbeDetection, ReferenceImages)
{
    tip("T1", 2.5);
    wnd->SetProbeState(1);
    wnd->SetMeasureEnabled(true);
    showAt(300, 100, 291, 238);
    expectReference(testsupport::grabWindow(wnd->m_hWnd), "ProbeDetection-tip");

    ctrl->setStiffsetList({"REF4"}, {4});
    ctrl->setReferenceFrame("REF4", true);
    ctrl->setCSCount(3);
    wnd->SetDynRBState(2);
    // The controller's new texts have to be fetched before the grab, and settleGui lets the taller
    // window be painted first.
    wnd->UpdateInfo();
    testsupport::settleGui();
    expectReference(testsupport::grabWindow(wnd->m_hWnd), "ProbeDetection-reference");

    ctrl->setReferenceFrame("", false);
    wnd->SetDynRBState(0);
    wnd->UpdateInfo();
    wnd->SetMeasureEnabled(false);
    testsupport::settleGui();
    expectReference(testsupport::grabWindow(wnd->m_hWnd), "ProbeDetection-off");
}

// ---- the image preview panel ----

class KorvoImagePreview : public KorvoWindows {
protected:
    void SetUp() override
    {
        KorvoWindows::SetUp();
        // An assertion that fails in the base's SetUp returns from that function alone. Without
        // this check the next step would use an empty controller.
        if (HasFatalFailure()) return;
        // Event 9 with "9" and "0" starts the image preview action; with "9" and "4" it ends the
        // action again.
        deliver(9, {"9", "0"});
        ASSERT_EQ(ctrl->currentAction(), OAData::ImagePreview);
        ASSERT_TRUE(ctrl->imagePreviewCoder());
        receiver = boost::dynamic_pointer_cast<OspImagePreviewToUCB>(ctrl->imagePreviewCoder()->getCB());
        ASSERT_TRUE(receiver);
        // A plain pointer into what the receiver owns. It is valid as long as the receiver lives,
        // so tests that let the receiver go set it to null as well.
        panel = receiver->panel().get();
        ASSERT_TRUE(panel);
        detection = ctrl->detectionWindow().get();
        ASSERT_TRUE(detection);
    }
    void TearDown() override
    {
        // The fixture's share of the receiver is given up first, so that the panel can go with its
        // action while the program is still running.
        receiver.reset();
        KorvoWindows::TearDown();
    }
    void start()
    {
        // Event 174 with "0" shows the panel and puts its controls back to their first state. The
        // panel exists before that, but hidden.
        deliver(174, {"0"});
        ASSERT_TRUE(win::IsWindowVisible(panel->hwnd()));
    }
    void click(win::HWND control) { korvotest::clickControl(input, control); }
    // The panel's width as text, the form in which requests 171 and 172 carry it.
    std::string width() const { return std::to_string(panel->width()); }

    testsupport::InputDriver input;
    boost::shared_ptr<OspImagePreviewToUCB> receiver;
    ImagePreviewWnd* panel = nullptr;
    CWndProbeDetection* detection = nullptr;
};

TEST_F(KorvoImagePreview, EachControlSendsItsRequestAndSetsMeasuring)
{
    EXPECT_FALSE(win::IsWindowVisible(panel->hwnd()));
    ASSERT_TRUE(ctrl->trayWindowHandle());
    EXPECT_EQ(win::GetWindow(panel->hwnd(), win::GW_OWNER), ctrl->trayWindowHandle());
    // Switched on beforehand, so that the check after start() sees it being switched off.
    detection->SetMeasureEnabled(true);
    start();
    // At the top-right corner of the work area, the image choice, measuring off.
    const win::RECT r = korvotest::windowRectOf(panel->hwnd());
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, panel->width());
    EXPECT_EQ(r.bottom - r.top, panel->height());
    EXPECT_EQ(panel->visibleRadio().GetCheck(), win::BST_CHECKED);
    EXPECT_EQ(panel->targetRadio().GetCheck(), win::BST_UNCHECKED);
    EXPECT_EQ(panel->reflectorsCheck().GetCheck(), win::BST_UNCHECKED);
    EXPECT_FALSE(detection->measureEnabled());
    ASSERT_TRUE(awaitRequests(171, 1));
    EXPECT_EQ(requests(171).back(), (PacketValue{171, {width()}}));

    struct Step {
        win::HWND control;
        int request;
        std::vector<std::string> args;
        bool measuring, visible, target, reflectors;
    };
    // Measuring is on when the target choice or the reflectors are on, and off when neither is.
    // The steps run in order, each from the state the last one left. The second click on the image
    // radio shows that a choice already made sends its request again and leaves the reflectors
    // checked.
    const std::vector<Step> steps = {
        {panel->targetRadio(), 172, {width()}, true, false, true, false},
        {panel->reflectorsCheck(), 173, {"true"}, true, false, true, true},
        // Unchecked in target mode: measuring stays on.
        {panel->reflectorsCheck(), 173, {"false"}, true, false, true, false},
        {panel->visibleRadio(), 171, {width()}, false, true, false, false},
        {panel->reflectorsCheck(), 173, {"true"}, true, true, false, true},
        {panel->visibleRadio(), 171, {width()}, true, true, false, true},
        {panel->reflectorsCheck(), 173, {"false"}, false, true, false, false},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        // The same request comes up in several steps, so the number is noted before the click.
        // Otherwise the wait would end at once on an older request.
        const std::size_t before = requests(s.request).size();
        click(s.control);
        ASSERT_TRUE(awaitRequests(s.request, before + 1));
        EXPECT_EQ(requests(s.request).back(), (PacketValue{s.request, s.args}));
        EXPECT_EQ(detection->measureEnabled(), s.measuring);
        EXPECT_EQ(panel->visibleRadio().GetCheck(), s.visible ? win::BST_CHECKED : win::BST_UNCHECKED);
        EXPECT_EQ(panel->targetRadio().GetCheck(), s.target ? win::BST_CHECKED : win::BST_UNCHECKED);
        EXPECT_EQ(panel->reflectorsCheck().GetCheck(), s.reflectors ? win::BST_CHECKED : win::BST_UNCHECKED);
        EXPECT_EQ(panel->targetMode(), s.target);
    }

    // onStart returns to the image choice whatever was chosen.
    click(panel->targetRadio());
    click(panel->reflectorsCheck());
    start();
    EXPECT_EQ(panel->visibleRadio().GetCheck(), win::BST_CHECKED);
    EXPECT_EQ(panel->targetRadio().GetCheck(), win::BST_UNCHECKED);
    EXPECT_EQ(panel->reflectorsCheck().GetCheck(), win::BST_UNCHECKED);
    EXPECT_FALSE(panel->targetMode());
    EXPECT_FALSE(detection->measureEnabled());

    // The close button: measuring on, onAbort, no close button after it.
    ASSERT_TRUE(panel->closeButton());
    click(panel->closeButton()->GetHandle());
    ASSERT_TRUE(awaitRequests(170, 1));
    // The wait accepts more than one request; this makes sure that the click aborted just once.
    EXPECT_EQ(requests(170).size(), 1u);
    EXPECT_TRUE(detection->measureEnabled());
    EXPECT_EQ(panel->closeButton(), nullptr);
    EXPECT_EQ(win::GetDlgItem(panel->hwnd(), 0), nullptr);

    // The system's close request does the same and the panel lives on.
    detection->SetMeasureEnabled(false);
    // The focus is put on one of the panel's controls so that Alt+F4 reaches the panel.
    win::SetFocus(panel->visibleRadio());
    input.key(Qt::Key_F4, Qt::AltModifier);
    ASSERT_TRUE(awaitRequests(170, 2));
    EXPECT_TRUE(detection->measureEnabled());
    EXPECT_TRUE(win::IsWindow(panel->hwnd()));
    EXPECT_EQ(receiver->panel().get(), panel);

    // The end event hides it; the end of the action lets it go and
    // measuring follows canMeasure.
    deliver(174, {"7"});
    EXPECT_FALSE(win::IsWindowVisible(panel->hwnd()));
    deliver(174, {"3"});  // ignored by the coder
    const win::HWND hwnd = panel->hwnd();
    // The test's own reference would keep the receiver and its panel alive past the end of the
    // action, and the window would still exist below. The handle was saved before, as `panel` is
    // no longer valid afterwards.
    receiver.reset();
    panel = nullptr;
    // Set to the opposite of the expected value, so that the comparison below holds only if the
    // end of the action really sets it.
    detection->SetMeasureEnabled(!ctrl->canMeasure());
    deliver(9, {"9", "4"});
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
    EXPECT_FALSE(win::IsWindow(hwnd));
    EXPECT_EQ(detection->measureEnabled(), ctrl->canMeasure());
    win::WNDCLASSEX wc;
    // The window class is unregistered along with the panel, so a later panel has to register it
    // again.
    EXPECT_FALSE(win::GetClassInfoEx(g_hInstance, ImagePreviewWnd::kClassName, &wc));
}

TEST_F(KorvoImagePreview, ThePanelIsAsLargeAsItsTextsWithTheMargins)
{
    win::LOGFONT lf{};
    ASSERT_TRUE(win::GetObject(win::GetStockObject(win::SYSTEM_FONT), sizeof lf, &lf));
    int wNe = 0, hNe = 0;
    // The width of "Ne" in the system font serves as the unit of the vertical spacing: four times
    // this width, not the height, goes into the panel's height.
    computeTextSize(panel->hwnd(), "Ne", &lf, wNe, hNe);
    int width = 0, height = 0;
    // The four texts stand below one another, so the widest of them gives the width and the sum of
    // their heights the height.
    for (unsigned id : {181u, 224u, 225u, 226u}) {
        int w = 0, hh = 0;
        computeTextSize(panel->hwnd(), korvotest::korvoText(id), &lf, w, hh);
        width = std::max(width, w);
        height += hh;
    }
    win::RECT expected{0, 0, width + 100, height + 4 * wNe + 20};
    // Adds the frame and caption around the wanted client area. Left and top become negative by
    // this, so the outer size is taken as a difference.
    win::AdjustWindowRectEx(&expected, win::WS_CAPTION, FALSE, 0);
    EXPECT_EQ(panel->width(), expected.right - expected.left);
    EXPECT_EQ(panel->height(), expected.bottom - expected.top);
    win::RECT client;
    win::GetClientRect(panel->hwnd(), &client);
    EXPECT_EQ(client.right, width + 100);
    EXPECT_EQ(client.bottom, height + 4 * wNe + 20);
    // Without a sizing border the panel keeps the size of its texts, and without a system menu its
    // caption has no close button; closing goes through the panel's own one.
    EXPECT_EQ(win::GetWindowLongPtr(panel->hwnd(), win::GWL_STYLE) & (win::WS_SYSMENU | win::WS_THICKFRAME), 0);

    start();
    expectReference(testsupport::grabWindow(panel->hwnd()), "ImagePreviewPanel");
}

TEST(KorvoHelpChild, RecordsItsArguments)
{
    // In a normal run this is skipped. The help test names it as the program for .chm files, so
    // opening one runs this test in a process of its own, which passes on the arguments it was
    // given.
    if (!testsupport::recordOpenArguments()) GTEST_SKIP() << "child mode only";
}

TEST_F(KorvoImagePreview, HelpOpensTheLanguagesFileOnlyForASingleNamePart)
{
    testsupport::OpenRecorderFifo fifo;
    ASSERT_TRUE(testsupport::associateOpenRecorder(".chm", "KorvoHelpChild.RecordsItsArguments"));
    testsupport::LogCapture log("Trovix");
    start();
    // The mend: a language that leaves the language folder opens nothing.
    h.writeConnection(server.port, "../x");
    // The language is read at the click: the connection is rewritten between the clicks and the
    // running program follows it without a restart.
    click(panel->helpButton());
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "image preview help: the language \"../x\" is not a folder name; nothing opened"));
    // A help file that does not exist is not handed to the shell: the
    // operator is told.
    h.writeConnection(server.port, "EN");
    const std::string help = h.root() + "/lang/EN/ImagePreview.chm";
    click(panel->helpButton());
    EXPECT_FALSE(log.has(log4cplus::INFO_LOG_LEVEL, "image preview help: " + help));
    // Exactly one message in total, which also shows that the refused language before it was
    // logged without telling the operator.
    EXPECT_EQ(h.messages, std::vector<std::string>{"help file not found: " + help});
    // One that exists opens with its associated program.
    testsupport::writeFile(help, "help");
    click(panel->helpButton());
    std::vector<std::string> arguments;
    // The file is opened by another process, so its arguments arrive some time after the click and
    // have to be waited for.
    ASSERT_TRUE(fifo.wait(arguments, 20000));
    EXPECT_EQ(arguments, (std::vector<std::string>{help}));
}

TEST_F(KorvoImagePreview, AClassThatCannotBeRegisteredIsThePanelsError)
{
    // Lets the panel go and ends the action, which unregisters the window class. A panel created
    // below then has to look the class up and register it, the two calls that are made to fail.
    receiver.reset();
    panel = nullptr;
    deliver(9, {"9", "4"});
    struct Row {
        win::WinCall call;
        win::DWORD error;
    };
    // One row for each step. A lookup that fails with ERROR_ACCESS_DENIED has to be raised as an
    // error and must not pass for a class that is simply not registered yet.
    for (const Row& row : {Row{win::WinCall::GetClassInfo, win::ERROR_ACCESS_DENIED},
                           Row{win::WinCall::RegisterClass, win::ERROR_NOT_ENOUGH_MEMORY}}) {
        SCOPED_TRACE(row.error);
        win::injectFailure(row.call, row.error);
        EXPECT_TRUE(testsupport::raises<OmbrelServerPanelError>([] { ImagePreviewWnd failing(nullptr); },
                                                                win::FormatMessage(row.error)));
        win::clearInjectedFailures();
    }
    // Through the controller: logged, the state kept, no crash.
    testsupport::LogCapture log("Trovix");
    // A preview that starts switches measuring off, so a value still true afterwards shows that
    // the failed start changed nothing.
    detection->SetMeasureEnabled(true);
    win::injectFailure(win::WinCall::GetClassInfo, win::ERROR_ACCESS_DENIED);
    deliver(9, {"9", "0"});
    // Cleared before the checks, so that the second acceptance below finds a working system.
    win::clearInjectedFailures();
    EXPECT_EQ(ctrl->currentAction(), OAData::NoAction);
    EXPECT_FALSE(ctrl->imagePreviewCoder());
    EXPECT_TRUE(detection->measureEnabled());
    EXPECT_FALSE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty());
    // The next acceptance works.
    deliver(9, {"9", "0"});
    // The failed start must leave nothing half done that would block the next one.
    EXPECT_EQ(ctrl->currentAction(), OAData::ImagePreview);
}

}  // namespace
