// The message windows and their queue: answers by clicking the buttons in
// the widget tree, exactly once and never after a window went; the texts
// shown; the queue's ownership of its windows; and how a window looks.
#include <gtest/gtest.h>

#include <QWindow>

#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/mfc/Windows.h"
#include "platform/win/Module.h"
#include "platform/widgetry/GuiMsgQueue.h"
#include "platform/widgetry/MsgWnd.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "testing/TestSupport.h"
#include "testing/XDisplay.h"

namespace {

using Answers = std::vector<std::pair<int, MsgWnd*>>;
// An answer function is a plain pointer and cannot carry a test's state, so the answers collect
// here; the fixture empties the list before each test.
Answers g_answers;
void recordAnswer(int answer, MsgWnd* window) { g_answers.emplace_back(answer, window); }

// The text of a window or control, cut to 511 characters by the buffer.
std::string textOf(win::HWND hwnd)
{
    char buffer[512] = {};
    win::GetWindowText(hwnd, buffer, sizeof buffer);
    return buffer;
}

// Gives each test an empty answer list and an input driver, and takes away the responder at the
// end, which may refer to the test's locals.
class MessageWindows : public ::testing::Test {
protected:
    MessageWindows() { g_answers.clear(); }
    ~MessageWindows() override { widgetry::setMsgWndResponder(nullptr); }

    // Clicks button `id` of the window.
    void click(const MsgWnd& window, int id)
    {
        const win::HWND button = win::GetDlgItem(window.GetSafeHwnd(), id);
        // A failed assertion leaves only this helper; the calling test goes on and fails at its
        // own checks.
        ASSERT_TRUE(button) << "no button " << id;
        win::RECT r;
        win::GetClientRect(button, &r);
        input.click(button, win::POINT{r.right / 2, r.bottom / 2});
        // The click only posts the answer, so the loop has to run before a caller can check it. A
        // queue may delete the window in here, after which the reference must not be used.
        testsupport::settleGui();
    }

    testsupport::InputDriver input;
};

TEST_F(MessageWindows, EachStyleShowsItsButtonsAndTheFirstAnswersOne)
{
    struct Case {
        MsgWnd::MsgWndStyle style;
        const char* first;
        const char* second;  // null: one button
        int clicked;
        int answer;
    };
    const Case cases[] = {{MsgWnd::MSG_INFO, "OK", nullptr, MsgWnd::kFirstButton, 1},
                          {MsgWnd::MSG_QUESTION, "Yes", "No", MsgWnd::kFirstButton, 1},
                          {MsgWnd::MSG_QUESTION, "Yes", "No", MsgWnd::kSecondButton, 2},
                          {MsgWnd::MSG_CONFIRM, "OK", "Cancel", MsgWnd::kFirstButton, 1},
                          {MsgWnd::MSG_CONFIRM, "OK", "Cancel", MsgWnd::kSecondButton, 2}};
    for (const Case& c : cases) {
        // Each round expects exactly one answer, so those of the round before have to go.
        g_answers.clear();
        MsgWnd window("Go on?", 0, 200, c.style, "Title", &recordAnswer, nullptr);
        const win::HWND hwnd = window.GetSafeHwnd();
        ASSERT_TRUE(hwnd);
        EXPECT_TRUE(win::IsWindowVisible(hwnd));
        EXPECT_EQ(textOf(hwnd), "Title");
        EXPECT_EQ(textOf(win::GetDlgItem(hwnd, MsgWnd::kTextId)), "Go on?");
        EXPECT_EQ(textOf(win::GetDlgItem(hwnd, MsgWnd::kFirstButton)), c.first);
        const win::HWND second = win::GetDlgItem(hwnd, MsgWnd::kSecondButton);
        if (c.second) EXPECT_EQ(textOf(second), c.second);
        else EXPECT_FALSE(second) << c.first;
        click(window, c.clicked);
        // Comparing the whole list checks the number of answers, the value and the window passed
        // along in one step.
        EXPECT_EQ(g_answers, (Answers{{c.answer, &window}})) << c.style << " " << c.clicked;
        // The handle is still valid here: answering hides the window, and only the end of the
        // round destroys it.
        EXPECT_FALSE(win::IsWindowVisible(hwnd)) << "an answered window hides";
        EXPECT_TRUE(window.isAnswered());
    }
}

// The two further texts of the three-text form caption the buttons; an
// empty one keeps the style's own, and an information window has one button.
TEST_F(MessageWindows, TheFurtherTextsCaptionTheButtons)
{
    struct Case {
        MsgWnd::MsgWndStyle style;
        const char *first, *second;        // given
        const char *shownFirst, *shownSecond;  // null: no second button
    };
    const Case cases[] = {{MsgWnd::MSG_QUESTION, "Send", "Keep", "Send", "Keep"},
                          {MsgWnd::MSG_QUESTION, "", "Keep", "Yes", "Keep"},
                          {MsgWnd::MSG_CONFIRM, "Go", "", "Go", "Cancel"},
                          {MsgWnd::MSG_INFO, "Fine", "Unused", "Fine", nullptr}};
    for (const Case& c : cases) {
        // The given captions are never null, since a std::string cannot be made from a null
        // pointer; a missing one is "". Only shownSecond uses null.
        MsgWnd window("Go on?", 0, 200, c.style, "Title", c.first, c.second, &recordAnswer, nullptr);
        const win::HWND hwnd = window.GetSafeHwnd();
        ASSERT_TRUE(hwnd);
        EXPECT_EQ(textOf(win::GetDlgItem(hwnd, MsgWnd::kTextId)), "Go on?");
        EXPECT_EQ(textOf(win::GetDlgItem(hwnd, MsgWnd::kFirstButton)), c.shownFirst);
        const win::HWND second = win::GetDlgItem(hwnd, MsgWnd::kSecondButton);
        if (c.shownSecond) EXPECT_EQ(textOf(second), c.shownSecond);
        else EXPECT_FALSE(second);
    }
}

TEST_F(MessageWindows, AnAnswerArrivesOnceAndNeverAfterTheWindowWent)
{
    MsgWnd window("Text", 0, 200, MsgWnd::MSG_QUESTION, "", &recordAnswer, nullptr);
    // Both handles are taken up front so that the buttons can be sent clicks even after the window
    // has hidden itself.
    const win::HWND first = win::GetDlgItem(window.GetSafeHwnd(), MsgWnd::kFirstButton);
    const win::HWND second = win::GetDlgItem(window.GetSafeHwnd(), MsgWnd::kSecondButton);
    // Two clicks before the loop runs, then one more: one answer, the first.
    win::SendMessage(first, win::BM_CLICK, 0, 0);
    // SendMessage returns once the click is handled, without running the loop, so both clicks are
    // made before either answer is delivered. The answers 1 and 2 compete, and 1 came first.
    win::SendMessage(second, win::BM_CLICK, 0, 0);
    testsupport::settleGui();
    // The window is hidden by now but still exists, so its button takes the click; the answered
    // state has to hold the second answer back.
    win::SendMessage(first, win::BM_CLICK, 0, 0);
    testsupport::settleGui();
    EXPECT_EQ(g_answers, (Answers{{1, &window}}));

    // Clicked, then deleted before its answer came through the loop.
    auto* gone = new MsgWnd("Text", 0, 200, MsgWnd::MSG_INFO, "", &recordAnswer, nullptr);
    // Copied because the object cannot be asked for its handle once it is deleted.
    const win::HWND hwnd = gone->GetSafeHwnd();
    win::SendMessage(win::GetDlgItem(hwnd, MsgWnd::kFirstButton), win::BM_CLICK, 0, 0);
    delete gone;
    testsupport::settleGui();
    EXPECT_FALSE(win::IsWindow(hwnd)) << "the destructor removes the window";
    // The one answer is still that of the first window; the list was not cleared in between.
    EXPECT_EQ(g_answers.size(), 1u);

    // Closed by its frame: answer 0.
    g_answers.clear();
    MsgWnd closed("Text", 0, 200, MsgWnd::MSG_QUESTION, "", &recordAnswer, nullptr);
    win::SendMessage(closed.GetSafeHwnd(), win::WM_CLOSE, 0, 0);
    testsupport::settleGui();
    EXPECT_EQ(g_answers, (Answers{{0, &closed}}));
}

TEST_F(MessageWindows, WithoutAnswerFunctionOrOwnerAWindowStillAnswersAndOwnedOnesStandByTheirOwner)
{
    // With no function to call, isAnswered() is the only sign that the click arrived.
    MsgWnd silent("No one listens", 0, 0, MsgWnd::MSG_QUESTION, "", nullptr, nullptr);
    click(silent, MsgWnd::kSecondButton);
    EXPECT_TRUE(silent.isAnswered());
    EXPECT_TRUE(g_answers.empty());

    // Centred on the owner, moved by (x, y).
    testsupport::HandlerWindow owner(400, 300);
    // Puts the owner's centre at (100 + 400 / 2, 80 + 300 / 2) = (300, 230); the offset (30, -20)
    // then expects the message's centre at (330, 210).
    win::SetWindowPos(owner.hwnd(), nullptr, 100, 80, 400, 300, win::SWP_NOZORDER);
    MsgWnd owned("Owned", 30, -20, MsgWnd::MSG_INFO, "", &recordAnswer, owner.hwnd());
    win::RECT r;
    win::GetWindowRect(owned.GetSafeHwnd(), &r);
    EXPECT_EQ(win::GetWindow(owned.GetSafeHwnd(), win::GW_OWNER), owner.hwnd());
    // One pixel of tolerance covers the rounding when the message's width or height is odd.
    EXPECT_NEAR((r.left + r.right) / 2, 300 + 30, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, 230 - 20, 1);
}

TEST_F(MessageWindows, TheResponderAnswersThroughTheLoopOrLeavesTheWindowOpen)
{
    std::vector<widgetry::MsgWndRequest> seen;
    int reply = 2;
    // Captures reply by reference, so changing the variable later changes the answer without
    // setting a new responder.
    widgetry::setMsgWndResponder([&](const widgetry::MsgWndRequest& r) {
        seen.push_back(r);
        return reply;
    });
    MsgWnd asked("Question", 0, 200, MsgWnd::MSG_CONFIRM, "T", &recordAnswer, nullptr);
    // Checked without running the loop: the responder is asked before the constructor returns,
    // while its answer waits for the loop.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, &asked);
    EXPECT_EQ(seen[0].text, "Question");
    EXPECT_EQ(seen[0].title, "T");
    EXPECT_EQ(seen[0].style, 2);
    EXPECT_TRUE(g_answers.empty()) << "not from inside the constructor";
    testsupport::settleGui();
    EXPECT_EQ(g_answers, (Answers{{2, &asked}}));

    // Has to be set before the next window is made, because that window asks during its
    // construction.
    reply = widgetry::kNoAnswer;
    MsgWnd open("Left open", 0, 200, MsgWnd::MSG_INFO, "", &recordAnswer, nullptr);
    testsupport::settleGui();
    EXPECT_FALSE(open.isAnswered());
    EXPECT_TRUE(win::IsWindowVisible(open.GetSafeHwnd()));
}

// A queue whose endMsgLess is seen.
class RecordingQueue : public GuiMsgQueue {
public:
    using GuiMsgQueue::GuiMsgQueue;
    void endMsgLess(int answer, MsgWnd* window) override
    {
        // Recorded before the base class runs, as that may delete the window; the pointer kept in
        // the list serves for comparison only.
        ended.emplace_back(answer, window);
        GuiMsgQueue::endMsgLess(answer, window);
    }
    Answers ended;
};

// The queue that endThroughQueue reports to, held here because an answer function has no other way
// to reach it. It must be set before a window using that function is answered.
RecordingQueue* g_queue = nullptr;
// The program's pattern: the answer goes back to the queue's endMsgLess.
void endThroughQueue(int answer, MsgWnd* window)
{
    // Recorded first, because the queue may delete the window in the call that follows.
    recordAnswer(answer, window);
    g_queue->endMsgLess(answer, window);
}

TEST_F(MessageWindows, MsgBoxShowsItsTextAndItsWindowIsEndedOnceAnswered)
{
    // Three kinds of answer function: one that leaves the ending to the queue, one that ends the
    // window itself, and none. The cast gives the null the type of the other two; a bare nullptr
    // would stop the list's type from being deduced.
    for (MsgWnd::AnswerFn fn : {&recordAnswer, &endThroughQueue, static_cast<MsgWnd::AnswerFn>(nullptr)}) {
        g_answers.clear();
        RecordingQueue queue(fn);
        g_queue = &queue;
        MsgWnd* box = queue.msgBox("Calibration done.\nNext step?", 0, 200, MsgWnd::MSG_INFO, "", nullptr);
        ASSERT_TRUE(box);
        // Kept apart from box, which the queue deletes during the click below.
        const win::HWND hwnd = box->GetSafeHwnd();
        EXPECT_EQ(textOf(win::GetDlgItem(hwnd, MsgWnd::kTextId)), "Calibration done.\nNext step?");
        EXPECT_TRUE(win::IsWindowVisible(hwnd));
        // A window made by msgBox is held by the queue without becoming its current message.
        EXPECT_FALSE(queue.isMsgLess(box));
        click(*box, MsgWnd::kFirstButton);
        if (fn) EXPECT_EQ(g_answers, (Answers{{1, box}}));
        else EXPECT_TRUE(g_answers.empty());
        // With endThroughQueue the function has already ended the window when it returns; one
        // entry shows that the queue does not end it a second time.
        EXPECT_EQ(queue.ended, (Answers{{1, box}})) << "ended once";
        EXPECT_FALSE(win::IsWindow(hwnd)) << "the queue deleted its window";
        // The queue goes out of scope with this round, and the pointer would be left dangling.
        g_queue = nullptr;
    }
}

// Stands for an answer function that fails; the message is what the test looks for in the log.
void throwingAnswer(int, MsgWnd*) { throw std::runtime_error("answer refused"); }

TEST_F(MessageWindows, AThrowingAnswerFunctionIsLoggedAndTheQueueStillEndsItsWindow)
{
    // Captures the logger by the name widgetry::logger() uses, and starts before the click that
    // causes the entry.
    testsupport::LogCapture log("Widgetry");
    RecordingQueue queue(&throwingAnswer);
    MsgWnd* box = queue.msgBox("Info", 0, 200, MsgWnd::MSG_INFO, "", nullptr);
    const win::HWND hwnd = box->GetSafeHwnd();
    click(*box, MsgWnd::kFirstButton);
    EXPECT_TRUE(log.contains("answer refused"));
    // The exception must neither leave the message loop nor skip the ending, or the window would
    // stay with the queue.
    EXPECT_EQ(queue.ended, (Answers{{1, box}}));
    EXPECT_FALSE(win::IsWindow(hwnd));
}

TEST_F(MessageWindows, TheCurrentMessageIsTheQueuesUntilEndedReplacedOrDeleted)
{
    RecordingQueue queue(&recordAnswer);
    // Made with new because setMsgLess hands the window to the queue, which deletes it.
    auto* first = new MsgWnd("First", 0, 200, MsgWnd::MSG_QUESTION, "", &recordAnswer, nullptr);
    EXPECT_EQ(queue.setMsgLess(first), first);
    EXPECT_TRUE(queue.isMsgLess(first));
    EXPECT_FALSE(queue.isMsgLess(nullptr));
    const win::HWND firstWindow = first->GetSafeHwnd();

    // Its own function answers; replaced, it goes unanswered.
    auto* second = new MsgWnd("Second", 0, 200, MsgWnd::MSG_QUESTION, "", &recordAnswer, nullptr);
    // Leaves an answer of the first window waiting in the loop. Replacing the window before the
    // loop runs deletes it, so that answer has to be dropped, and the list further down holds only
    // the second window's.
    win::SendMessage(win::GetDlgItem(firstWindow, MsgWnd::kFirstButton), win::BM_CLICK, 0, 0);
    queue.setMsgLess(second);
    testsupport::settleGui();
    EXPECT_FALSE(win::IsWindow(firstWindow));
    EXPECT_TRUE(queue.isMsgLess(second));
    click(*second, MsgWnd::kSecondButton);
    EXPECT_EQ(g_answers, (Answers{{2, second}}));
    EXPECT_TRUE(queue.ended.empty()) << "a question's own function hands it back";
    // Does what the program's answer function would do; until this call the answered window
    // remains the queue's current message.
    queue.endMsgLess(2, second);
    EXPECT_FALSE(queue.isMsgLess(second));

    // Deleted by its holder: the queue forgets it (and does not delete it again).
    auto* third = new MsgWnd("Third", 0, 200, MsgWnd::MSG_QUESTION, "", &recordAnswer, nullptr);
    queue.setMsgLess(third);
    delete third;
    // Only the address is compared. Had the queue kept it, its destructor would delete the same
    // window again.
    EXPECT_FALSE(queue.isMsgLess(third));

    // A window that is not the queue's is left alone.
    MsgWnd foreign("Foreign", 0, 200, MsgWnd::MSG_INFO, "", nullptr, nullptr);
    // The window lives on the stack, so a queue that deleted whatever it was handed would corrupt
    // memory here.
    queue.endMsgLess(0, &foreign);
    EXPECT_TRUE(win::IsWindow(foreign.GetSafeHwnd()));

    // The queue deletes what it still holds when it goes.
    auto* held = new MsgWnd("Held", 0, 200, MsgWnd::MSG_QUESTION, "", &recordAnswer, nullptr);
    queue.setMsgLess(held);
    // Two unanswered windows are now open, the current message and this one, and both are left for
    // the queue's destructor.
    queue.msgBox("Info", 0, 200, MsgWnd::MSG_INFO, "", nullptr);
}

// A window given no title is captioned with the application's title, as a
// message box is (the program's file name for a program without a name of
// its own); a title given is the caption.
TEST_F(MessageWindows, AWindowWithoutTitleCarriesTheApplicationsTitle)
{
    // The title expected below is the last part of this path, "Korvo".
    win::setModuleFileNameForTesting("/opt/tracker/bin/Korvo");
    {
        MsgWnd untitled("Lost", 0, 200, MsgWnd::MSG_INFO, "", &recordAnswer, nullptr);
        EXPECT_EQ(textOf(untitled.GetSafeHwnd()), "Korvo");
        MsgWnd titled("Lost", 0, 200, MsgWnd::MSG_INFO, "Password", &recordAnswer, nullptr);
        EXPECT_EQ(textOf(titled.GetSafeHwnd()), "Password");
        GuiMsgQueue queue(&recordAnswer);
        const MsgWnd* box = queue.msgBox("Info", 0, 200, MsgWnd::MSG_INFO, "", nullptr);
        ASSERT_TRUE(box);
        EXPECT_EQ(textOf(box->GetSafeHwnd()), "Korvo");
    }
    // The name is global to the process, so it is put back for the tests that follow, after the
    // windows using it are gone.
    win::setModuleFileNameForTesting("");
}

TEST_F(MessageWindows, Screenshot)
{
    MsgWnd window("The two passwords differ.\nType the confirmation again?", 0, 200, MsgWnd::MSG_CONFIRM,
                  "Password", &recordAnswer, nullptr);
    const QImage shot = testsupport::grabWindow(window.GetSafeHwnd());
    ASSERT_FALSE(shot.isNull());
    testsupport::expectMatchesReference(shot, "MsgWnd", {0, 8});
}

}  // namespace

// On a display with a window manager: a top-most message stays above the
// windows shown after it; a message stays above the window it belongs to,
// however that window is raised: one that covers the work area (as the
// calibration windows do), or a top-most one clicked.
TEST(MessageWindowsXvfb, AMessageStaysAboveTheWindowsShownAfterItAndAboveItsOwner)
{
    testsupport::WindowManagerSession wm;
    ASSERT_TRUE(wm.running()) << wm.error();
    mfc::followPrimaryScreen();
    // Runs the message loop until the window is exposed on the display. The widget has no window
    // handle until its native window exists, so each pointer is tested before the next is
    // followed.
    const auto exposed = [](win::HWND hwnd) {
        return win::pumpMessagesUntil([hwnd] {
            QWidget* w = mfc::detail::widgetOf(hwnd);
            return w && w->windowHandle() && w->windowHandle()->isExposed();
        });
    };
    bool clicked = false;
    const auto recordClicks = [&](win::HWND, win::UINT message, win::WPARAM, win::LPARAM) {
        // Stays true once set, so messages after the release cannot clear it before the waiting
        // loop looks.
        clicked = clicked || message == win::WM_LBUTTONUP;
        return false;
    };

    {
        MsgWnd first("Before", 0, 0, MsgWnd::MSG_INFO, "", nullptr, nullptr);
        ASSERT_TRUE(exposed(first.GetSafeHwnd()));
        testsupport::HandlerWindow later(600, 500);
        win::SetWindowPos(later.hwnd(), nullptr, 200, 200, 600, 500, win::SWP_NOZORDER);
        win::SetActiveWindow(later.hwnd());
        ASSERT_TRUE(exposed(later.hwnd()));
        // Polled rather than checked once, because the window manager stacks windows in its own
        // time.
        EXPECT_TRUE(win::pumpMessagesUntil([&] { return testsupport::shownOnScreen(first.GetSafeHwnd()); }))
            << "the top-most message is behind a window shown after it";
    }

    win::RECT work;
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
    // As large as the work area, so a message that fell behind this owner would be hidden
    // completely.
    testsupport::HandlerWindow covering(work.right - work.left, work.bottom - work.top, recordClicks);
    testsupport::HandlerWindow topMost(500, 400, recordClicks);
    // The flags are 0 so that HWND_TOPMOST takes effect; with SWP_NOZORDER, as used above, the
    // argument would be ignored.
    win::SetWindowPos(topMost.hwnd(), win::HWND_TOPMOST, 100, 100, 500, 400, 0);
    // Runs the same steps for an ordinary owner and a top-most one, which is itself kept above
    // ordinary windows.
    for (const win::HWND owner : {covering.hwnd(), topMost.hwnd()}) {
        SCOPED_TRACE(owner == covering.hwnd() ? "covering the work area" : "top-most");
        win::SetActiveWindow(owner);
        ASSERT_TRUE(exposed(owner));
        // The owner's raise on its activation reaches the screen first.
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return testsupport::shownOnScreen(owner); }));
        MsgWnd owned("Owned", 0, 0, MsgWnd::MSG_QUESTION, "", nullptr, owner);
        ASSERT_TRUE(exposed(owned.GetSafeHwnd()));
        EXPECT_TRUE(win::pumpMessagesUntil([&] { return testsupport::shownOnScreen(owned.GetSafeHwnd()); }))
            << "the message opened behind its owner";
        win::RECT r;
        win::GetWindowRect(owned.GetSafeHwnd(), &r);
        // Cleared for each owner, or the click of the round before would satisfy the wait below at
        // once.
        clicked = false;
        // The point lies 20 pixels above the message, so the click lands on the owner and gives
        // the window manager a reason to raise it.
        ASSERT_TRUE(testsupport::realClick((r.left + r.right) / 2, r.top - 20));
        // Waits until the owner has seen the button released; checked earlier, the stacking could
        // still be that from before the click.
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return clicked; })) << "the click on the owner";
        EXPECT_TRUE(win::pumpMessagesUntil([&] { return testsupport::shownOnScreen(owned.GetSafeHwnd()); }))
            << "the message went behind its owner";
        // Takes this owner off the screen so that it plays no part in the next round.
        win::ShowWindow(owner, win::SW_HIDE);
    }
}
