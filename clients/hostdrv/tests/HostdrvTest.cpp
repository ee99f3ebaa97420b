/*
 * Tests the driver inside the test process, with the client library replaced by a fake and the
 * timer on a manual clock. A test calls gi_Init, advances the clock and pumps messages, which
 * makes the driver register its handlers with the fake. It then calls those handlers from a second
 * thread and checks the events that recordEvent stored and the answers of the gi_ queries. The
 * driver's state, the fake's record and the event list outlive a single test, so the fixture
 * resets what the next one depends on.
 */
#include "clients/hostdrv/Hostdrv.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "clients/hostdrv/tests/FakeMeasureLink.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/Windows.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/KeyboardInput.h"
#include "testing/TestSupport.h"

namespace {

// One callback call as it was seen. The pointer is kept only to compare addresses or test for
// null; what it pointed at is copied during the call, because the record of event 105 is valid no
// longer than that.
struct Event {
    int32_t code;
    void* data;
    unsigned char bytes[32];  // event 105: the record as it was during the call
    double value;             // events 113, 121, 122: the double pointed at
};

std::mutex g_eventsMutex;
std::vector<Event> g_events;

int32_t recordEvent(int32_t code, void* data)
{
    Event e{code, data, {}, 0};
    if (code == HOSTDRV_EVENT_POSITION && data) std::memcpy(e.bytes, data, sizeof e.bytes);
    // Only these codes carry a double. Event 120 carries the address of a function, which must not
    // be read as a number.
    if ((code == HOSTDRV_EVENT_STYLUS || code == HOSTDRV_EVENT_PTMEAS || code == HOSTDRV_EVENT_RTMOVE) && data)
        e.value = *static_cast<double*>(data);
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    g_events.push_back(e);
    return 0;
}

std::vector<Event> takeEvents()
{
    // Empties the list as it returns it, so each call yields the events since the previous one.
    // Tests also call it just to discard what their preparation caused.
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    return std::exchange(g_events, {});
}

std::vector<int32_t> codes(const std::vector<Event>& events)
{
    std::vector<int32_t> out;
    for (const Event& e : events) out.push_back(e.code);
    return out;
}

// The client core's thread, as the test drives it.
void onClientThread(const std::function<void()>& f)
{
    // Joining before returning means that the handler's events and state changes are complete when
    // the test looks at them. It also blocks the test's thread, so a handler that waited for that
    // thread to pump messages would hang here.
    std::thread t(f);
    t.join();
}

// Splits the six numbers as the handler takes them: p[0] to p[2] are the position and p[3] to p[5]
// the direction. The mode is passed on unchanged.
void measure(std::array<double, 6> p, int mode)
{
    onClientThread([&] { fakelink::record().measure(p.data(), p.data() + 3, mode); });
}

using Point = std::array<double, 6>;

// The driver on the host's (the test's) thread, its timer on the manual clock.
struct HostdrvDriver : ::testing::Test {
    timekeep::ManualClock clock{1000.0};

    void SetUp() override
    {
        fakelink::clearCalls();
        takeEvents();
    }
    void TearDown() override
    {
        // Brings the driver back to its starting state for the next test: gi_Exit ends event
        // delivery, reading the last point uses up one that is still unread, and gi_NcEndNC sets
        // the machine mode back to 200. The event list is emptied last, after everything that
        // could add to it.
        gi_Exit();
        double p[6];
        gi_GetLastProbedPoint(p);
        gi_NcEndNC();
        takeEvents();
    }
    // gi_Init and the timer's run.
    void start(HostEventCallback callback = &recordEvent)
    {
        ASSERT_EQ(1, gi_Init(callback));
        // Both steps are needed: the clock makes the 50 ms timer due, and the pump runs it on this
        // thread.
        clock.advance(50);
        win::pumpMessages();
        ASSERT_NE(nullptr, fakelink::record().measure);
        // Drops the connecting event and the registration calls, so a test sees only what it
        // causes itself.
        takeEvents();
        fakelink::clearCalls();
    }
    // Expects an unread point and uses it up; a second read without a new measurement would fail.
    static Point read()
    {
        Point p{};
        EXPECT_EQ(1, gi_GetLastProbedPoint(p.data()));
        return p;
    }
};

TEST_F(HostdrvDriver, InitStartsTheConnectionOnceAfter50Ms)
{
    ASSERT_EQ(1, gi_Init(&recordEvent));
    // One millisecond short of the delay, not even the handlers are registered; the next
    // millisecond starts everything.
    clock.advance(49);
    win::pumpMessages();
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_TRUE(fakelink::calls().empty());
    clock.advance(1);
    win::pumpMessages();
    const auto events = takeEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(HOSTDRV_EVENT_CONNECTING, events[0].code);
    EXPECT_EQ(reinterpret_cast<void*>(&gi_NcRTMove), events[0].data);
    // The handlers are set before the connection is opened, so nothing that arrives over it can
    // find one unset.
    EXPECT_EQ((std::vector<std::string>{"setConnectionCB", "setMeasureCB", "setStylusCB",
                                        "setValidateCB", "setCancelCB", "openOmbrelConnection"}),
              fakelink::calls());
    EXPECT_EQ("OSP", fakelink::record().clientName);

    // A second gi_Init replaces the callback and starts nothing.
    fakelink::clearCalls();
    // Static because the callback is a plain function pointer: a lambda converts to one only
    // without captures, and a static needs none.
    static std::atomic<int> second{0};
    ASSERT_EQ(1, gi_Init([](int32_t, void*) -> int32_t { return ++second; }));
    clock.advance(200);
    win::pumpMessages();
    EXPECT_TRUE(fakelink::calls().empty());
    // gi_Home sends its event before it returns, which shows which callback is in use: the new one
    // counts 1 and recordEvent gets nothing.
    EXPECT_EQ(1, gi_Home());
    EXPECT_EQ(1, second.load());
    EXPECT_TRUE(takeEvents().empty());

    EXPECT_EQ(1, gi_Exit());
    EXPECT_EQ((std::vector<std::string>{"closeOmbrelConnection"}), fakelink::calls());
}

TEST_F(HostdrvDriver, ExitBeforeTheTimerStartsNoConnection)
{
    ASSERT_EQ(1, gi_Init(&recordEvent));
    ASSERT_EQ(1, gi_Exit());
    // Twice the timer's delay passes and nothing is opened, so gi_Exit has cancelled the pending
    // start. The close call is made even though no connection was opened.
    clock.advance(100);
    win::pumpMessages();
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ((std::vector<std::string>{"closeOmbrelConnection"}), fakelink::calls());
}

TEST_F(HostdrvDriver, ProbedPointsAreDeliveredOnceEach)
{
    start();
    const Point a{1, 2, 3, 0, 0, 1}, b{4, 5, 6, 0, 1, 0}, c{7, 8, 9, 1, 0, 0};
    // 0x101 is 257; its low byte is 1, so it must be delivered just like mode 1.
    for (int mode : {1, 2, 0x101}) {  // the low byte is the mode
        measure(a, mode);
        EXPECT_EQ((std::vector<int32_t>{HOSTDRV_EVENT_PROBED_POINT}), codes(takeEvents())) << mode;
        EXPECT_EQ(a, read()) << mode;
        // Starts as zeros to show that an answer of 0 leaves the buffer unwritten.
        Point none{};
        EXPECT_EQ(0, gi_GetLastProbedPoint(none.data())) << mode;
        EXPECT_EQ(Point{}, none);
    }
    // Two points arrive with no read between them. Both are announced, but the driver holds one
    // point, so c replaces b and the read after it answers 0. The number of events can thus exceed
    // the number of points read.
    measure(b, 1);
    measure(c, 2);
    EXPECT_EQ(2u, takeEvents().size());
    EXPECT_EQ(c, read());
    Point none{};
    EXPECT_EQ(0, gi_GetLastProbedPoint(none.data()));
}

TEST_F(HostdrvDriver, TrackingSendsThePositionRecord)
{
    start();
    const Point p{10.5, -20.25, 30, 0.6, 0.0, -0.8};
    measure(p, 0);
    const auto events = takeEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(HOSTDRV_EVENT_POSITION, events[0].code);
    // int32 32 and int32 1 (little-endian), then i, j, k at offsets 8, 16, 24.
    unsigned char expected[32] = {32, 0, 0, 0, 1, 0, 0, 0};
    std::memcpy(expected + 8, &p[3], 8);
    std::memcpy(expected + 16, &p[4], 8);
    std::memcpy(expected + 24, &p[5], 8);
    // All 32 bytes can be compared because the record has no padding: 4 + 4 + 3 * 8 = 32.
    EXPECT_EQ(0, std::memcmp(expected, events[0].bytes, 32));
    static_assert(sizeof(HostdrvDirectionRecord) == 32 && offsetof(HostdrvDirectionRecord, i) == 8);
    double position[3] = {};
    ASSERT_EQ(1, gi_GetActualPosition(position));
    EXPECT_EQ(10.5, position[0]);
    EXPECT_EQ(-20.25, position[1]);
    EXPECT_EQ(30, position[2]);
    Point none{};
    EXPECT_EQ(0, gi_GetLastProbedPoint(none.data()));  // tracking is no probed point

    measure({1, 1, 1, 1, 1, 1}, 3);  // changes nothing
    EXPECT_TRUE(takeEvents().empty());
    ASSERT_EQ(1, gi_GetActualPosition(position));
    EXPECT_EQ(10.5, position[0]);
    EXPECT_EQ(0, gi_GetLastProbedPoint(none.data()));
}

TEST_F(HostdrvDriver, StylusCancelAndValidate)
{
    start();
    onClientThread([] { fakelink::record().stylus("T1", 2.5); });
    onClientThread([] { fakelink::record().stylus(nullptr, 3.0); });  // the name is not used
    onClientThread([] { fakelink::record().cancel(); });
    auto events = takeEvents();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(HOSTDRV_EVENT_STYLUS, events[0].code);
    EXPECT_EQ(2.5, events[0].value);
    EXPECT_EQ(3.0, events[1].value);
    EXPECT_EQ(HOSTDRV_EVENT_CANCEL, events[2].code);
    EXPECT_EQ(nullptr, events[2].data);

    std::vector<std::tuple<int, int, win::DWORD>> keys;
    std::mutex keysMutex;
    // The sink takes the key presses in place of the focused window. It refers to local variables,
    // so the previous sink must be put back before this test returns.
    const auto previous = win::setKeyboardInputSink([&](win::BYTE vk, win::BYTE scan, win::DWORD flags) {
        std::lock_guard<std::mutex> lock(keysMutex);
        keys.emplace_back(vk, scan, flags);
    });
    onClientThread([] { fakelink::record().validate(); });
    win::setKeyboardInputSink(previous);
    // Enter goes out as a press and then a release, with 13 as both the key code and the scan
    // code. The button causes no host event.
    EXPECT_EQ((std::vector<std::tuple<int, int, win::DWORD>>{{13, 13, 0}, {13, 13, win::KEYEVENTF_KEYUP}}), keys);
    EXPECT_TRUE(takeEvents().empty());
}

// The messages of the edit that has the focus.
struct EditKeys {
    static inline std::vector<MSG> seen;
    static inline WNDPROC original = nullptr;
    static LRESULT proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_KEYDOWN || message == WM_KEYUP) seen.push_back(MSG{hwnd, message, wParam, lParam, 0});
        // Every message goes on to the edit's own procedure, so the control keeps working while it
        // is watched.
        return CallWindowProc(original, hwnd, message, wParam, lParam);
    }
};

TEST_F(HostdrvDriver, ValidateTypesEnterIntoTheFocusedEdit)
{
    start();
    HWND edit = CreateWindowEx(0, "EDIT", "", WS_POPUP | WS_VISIBLE, 10, 10, 120, 24, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(nullptr, edit);
    EditKeys::seen.clear();
    EditKeys::original =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditKeys::proc)));
    // The key press goes to whichever window has the focus, so the edit must have it, and the
    // pending window events must be handled, before the button is pressed.
    SetFocus(edit);
    mfc::processGuiEvents();
    onClientThread([] { fakelink::record().validate(); });
    // The press was made on another thread; the edit's messages are handled here, on the thread
    // that owns the window.
    mfc::processGuiEvents();
    ASSERT_EQ(2u, EditKeys::seen.size());
    EXPECT_EQ(WM_KEYDOWN, EditKeys::seen[0].message);
    EXPECT_EQ(WM_KEYUP, EditKeys::seen[1].message);
    for (const MSG& m : EditKeys::seen) {
        EXPECT_EQ(static_cast<WPARAM>(VK_RETURN), m.wParam);
        // Bits 16 to 23 of lParam hold the scan code: 13 is stored as 0xD0000, and the shift and
        // mask bring back 13.
        EXPECT_EQ(13, (m.lParam >> 16) & 0xFF);
    }
    DestroyWindow(edit);
}

TEST_F(HostdrvDriver, NumericalControlCalls)
{
    start();
    // The first argument has no effect; 3.5 is stored as the move value and sent with event 122.
    EXPECT_EQ(400, gi_NcRTMove(7, 3.5));
    const Point p{0.125, -1e6, 3e-9, 0.0, -0.0, 1.0};
    // Sends two events, 121 and then 101, and makes the point the last probed one. That is why
    // four calls give five events below.
    EXPECT_EQ(400, gi_NcPtmeas(0, p.data()));
    const double angles[2] = {45, -90};
    EXPECT_EQ(400, gi_NcPhAngles(0, angles));
    EXPECT_EQ(1, gi_Home());
    const auto events = takeEvents();
    EXPECT_EQ((std::vector<int32_t>{HOSTDRV_EVENT_RTMOVE, HOSTDRV_EVENT_PTMEAS, HOSTDRV_EVENT_PROBED_POINT,
                                    HOSTDRV_EVENT_HEAD_ANGLES, HOSTDRV_EVENT_HOME}),
              codes(events));
    EXPECT_EQ(3.5, events[0].value);
    // Event 121 points at the value stored by the latest gi_NcRTMove and not at anything from the
    // point passed in, so it shows 3.5 again.
    EXPECT_EQ(events[0].data, events[1].data);  // both the move value
    EXPECT_EQ(3.5, events[1].value);
    for (std::size_t i : {2u, 3u, 4u}) EXPECT_EQ(nullptr, events[i].data);
    const Point back = read();
    // Compared as bytes because == holds 0.0 and -0.0 to be equal and would miss a lost sign.
    EXPECT_EQ(0, std::memcmp(p.data(), back.data(), sizeof p));  // bit for bit, -0.0 included
    double got[2] = {};
    ASSERT_EQ(1, gi_GetPHAngles(got));
    EXPECT_EQ(45, got[0]);
    EXPECT_EQ(-90, got[1]);

    // These nine calls only answer 400; the empty event list at the end of the test shows that
    // none of them, nor the queries after them, sends an event.
    for (auto f : {gi_NcApproach, gi_NcEndBlock, gi_NcGoto, gi_NcMeasureSpeed, gi_NcPositionSpeed,
                   gi_NcRetract, gi_NcSearch, gi_NcStopDistance, gi_NcEndNC})
        EXPECT_EQ(400, f());
    for (auto f : {gi_GetLastPositionPoint, gi_WantManualProbedPoint, gi_WantManualRecordPoint})
        EXPECT_EQ(1, f());
    // Starts at -1 so that the written 1 is told apart from an untouched variable; the error query
    // then has to replace that 1 with 0.
    int32_t v = -1;
    EXPECT_EQ(1, gi_GetVersion(&v));
    EXPECT_EQ(1, v);
    EXPECT_EQ(1, gi_GestLastErrorSeqId(&v));
    EXPECT_EQ(0, v);
    EXPECT_STREQ("QV Driver for Ombrel measurement system", gi_GetDriverId());
    EXPECT_STREQ("no Special configuration", gi_GetDriverConfiguration());
    EXPECT_NE(nullptr, gi_GetDriverDevId());
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(HostdrvDriver, MachineModes)
{
    // There is no gi_Init in this test: the mode can be read and set without a connection.
    int32_t mode = 0;
    ASSERT_EQ(1, gi_GetCmmMode(&mode));
    EXPECT_EQ(200, mode);
    // The last value is 456, whose low byte is 200. It must be refused, so the whole number is
    // compared, unlike the mode of a measurement, where only the low byte counts.
    for (int32_t bad : {202, 0, -200, 199, 0x100 + 200})
        EXPECT_EQ(0, gi_SetCmmMode(bad)) << bad;
    gi_GetCmmMode(&mode);
    EXPECT_EQ(200, mode);
    EXPECT_EQ(1, gi_SetCmmMode(201));
    gi_GetCmmMode(&mode);
    EXPECT_EQ(201, mode);
    // A refused mode keeps the current 201 and does not fall back to the default.
    EXPECT_EQ(0, gi_SetCmmMode(202));
    gi_GetCmmMode(&mode);
    EXPECT_EQ(201, mode);
    EXPECT_EQ(400, gi_NcEndNC());
    gi_GetCmmMode(&mode);
    EXPECT_EQ(200, mode);
}

TEST_F(HostdrvDriver, NullPointersAnswerZeroAndTouchNothing)
{
    start();
    testsupport::LogCapture log("Hostdrv");
    // Leaves a point unread on purpose, so that the read at the end can show that the null calls
    // did not use it up.
    measure({1, 2, 3, 4, 5, 6}, 1);
    takeEvents();
    // The second round repeats every null call to show that the warnings do not repeat: nine
    // functions give at most nine, where a warning for each call would give 18.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(0, gi_GetLastProbedPoint(nullptr));
        EXPECT_EQ(0, gi_GetActualPosition(nullptr));
        EXPECT_EQ(0, gi_GetPHAngles(nullptr));
        EXPECT_EQ(0, gi_GestLastErrorSeqId(nullptr));
        EXPECT_EQ(0, gi_GetVersion(nullptr));
        EXPECT_EQ(0, gi_GetCmmMode(nullptr));
        EXPECT_EQ(0, gi_NcPtmeas(0, nullptr));
        EXPECT_EQ(0, gi_NcPhAngles(0, nullptr));
        EXPECT_EQ(0, gi_FilterDllMsg(nullptr));
    }
    // Shows that gi_NcPtmeas and gi_NcPhAngles refuse a null pointer before they send anything.
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ((Point{1, 2, 3, 4, 5, 6}), read());  // the flag was left alone
    // Each function logs its first null pointer only (earlier tests may have
    // used some already).
    EXPECT_LE(log.messages(log4cplus::WARN_LOG_LEVEL).size(), 9u);
}

TEST_F(HostdrvDriver, NoEventsWithoutACallbackButStateStillChanges)
{
    start();
    ASSERT_EQ(1, gi_Exit());
    // After gi_Exit the handlers can still be called. Without a callback they send nothing, but
    // the probed point from mode 2 and the position from mode 0 are still stored, as the reads
    // below confirm.
    measure({1, 2, 3, 4, 5, 6}, 2);
    measure({7, 8, 9, 0, 0, 1}, 0);
    onClientThread([] {
        fakelink::record().stylus("T", 1.0);
        fakelink::record().cancel();
    });
    gi_Home();
    gi_NcRTMove(0, 1.0);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ((Point{1, 2, 3, 4, 5, 6}), read());
    double position[3];
    gi_GetActualPosition(position);
    EXPECT_EQ(7, position[0]);
}

TEST_F(HostdrvDriver, ALostConnectionLeavesTheHostRunningAndTheDriverQuiet)
{
    start();
    // Gives the position a known value before the loss, so that a later change to 9 would show.
    measure({1, 2, 3, 0, 0, 1}, 0);
    takeEvents();
    {
        testsupport::LogCapture log("Hostdrv");
        onClientThread([] { fakelink::record().connection(true); });
        onClientThread([] { fakelink::record().connection(false); });
        // The connect and the disconnect together write one error, the one for the loss.
        EXPECT_EQ(1u, log.messages(log4cplus::ERROR_LOG_LEVEL).size());
    }
    // Still here; the handlers go quiet, the queries keep their last values.
    measure({9, 9, 9, 0, 0, 1}, 0);
    measure({9, 9, 9, 0, 0, 1}, 1);
    onClientThread([] { fakelink::record().cancel(); });
    EXPECT_TRUE(takeEvents().empty());
    double position[3];
    ASSERT_EQ(1, gi_GetActualPosition(position));
    // Still the 1 from before the loss: the measurements with 9 were ignored and not just left
    // unannounced.
    EXPECT_EQ(1, position[0]);
    Point none{};
    EXPECT_EQ(0, gi_GetLastProbedPoint(none.data()));

    // gi_Exit and a new gi_Init start again; the end of the connection that
    // gi_Exit asks for is no loss.
    {
        testsupport::LogCapture log("Hostdrv");
        // gi_Exit must come before the disconnect, because that order is what marks the end as
        // wanted and keeps the error out of the log.
        gi_Exit();
        onClientThread([] { fakelink::record().connection(false); });
        EXPECT_TRUE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty());
    }
    // Runs the 50 ms timer again, so a loss is not final: after a new gi_Init a probed point is
    // announced as before.
    start();
    measure({5, 5, 5, 0, 0, 1}, 1);
    EXPECT_EQ((std::vector<int32_t>{HOSTDRV_EVENT_PROBED_POINT}), codes(takeEvents()));
}

TEST_F(HostdrvDriver, FilterDllMsgAsksTheApplicationObject)
{
    MSG msg{nullptr, WM_NULL, 0, 0, 0};
    // The answer is compared with that of a direct call and not with a fixed value, since the test
    // is about the forwarding and not about what the application object decides.
    EXPECT_EQ(AfxGetApp()->PreTranslateMessage(&msg), gi_FilterDllMsg(&msg));
    EXPECT_NE(nullptr, AfxGetApp());
}

// A reader polling the last probed point while points (n, n, n, -n, -n, -n)
// arrive never sees parts of two points.
TEST_F(HostdrvDriver, PolledPointsAreNeverMixed)
{
    // A null callback is accepted and the connection still starts. It also keeps 20000 events out
    // of the event list.
    start(nullptr);
    constexpr int kPoints = 20000;
    std::atomic<bool> done{false};
    // Calls the handler from a thread of its own and not through onClientThread, which would join
    // before the polling below could begin.
    std::thread writer([&] {
        for (int n = 1; n <= kPoints; ++n) {
            double p[6] = {double(n), double(n), double(n), -double(n), -double(n), -double(n)};
            fakelink::record().measure(p, p + 3, 1);
        }
        done = true;
    });
    int reads = 0, mixed = 0;
    double last = 0;
    bool backwards = false;
    for (;;) {
        // Read before the poll, not after it: if the writer was already done, its last point is
        // stored and this final poll must see it. Checked afterwards, the flag could turn true
        // between the two and the last point would be missed.
        const bool finished = done.load();
        double p[6];
        if (gi_GetLastProbedPoint(p)) {
            ++reads;
            // A mixture shows up as unequal numbers: (5, 5, 6, -6, -6, -6) adds 1 here for p[2]
            // and 3 in the next loop.
            for (int i = 1; i < 3; ++i) mixed += p[i] != p[0];
            for (int i = 3; i < 6; ++i) mixed += p[i] != -p[0];
            // The points count up from 1, so a value equal to the previous one is a point
            // delivered twice and a smaller one is an old point.
            backwards = backwards || p[0] <= last;
            last = p[0];
        }
        if (finished) break;
    }
    writer.join();
    EXPECT_EQ(0, mixed);
    EXPECT_FALSE(backwards);
    // Points that are replaced between two polls are never read, so the number of reads varies
    // from run to run; only the last point is certain to be seen.
    EXPECT_GE(reads, 1);
    EXPECT_EQ(kPoints, last);
}

}  // namespace
