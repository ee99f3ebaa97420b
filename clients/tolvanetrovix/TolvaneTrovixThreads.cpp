// The probe driver's worker threads: launch, resume and kill of the two loops,
// and the end-probing workers.

#include "clients/tolvanetrovix/ComMessageFilter.h"
#include "clients/tolvanetrovix/CTolvaneTrovix.h"
#include "clients/tolvanetrovix/DriverInternals.h"
#include "clients/tolvanetrovix/HostInterfaces.h"
#include "platform/mfc/WinUser.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"

// What a loop's thread and the driver share. The thread keeps its own
// reference, so that a detached thread still finds its state and events.
struct CTolvaneTrovix::ThreadControl {
    // The owner sets wake to let the thread into its loop, and the thread answers with
    // acknowledge. It sets ended after leaving its apartment; the thread handle is what the kills
    // use to join.
    win::HANDLE wake = nullptr, acknowledge = nullptr, ended = nullptr, thread = nullptr;
    // Goes from suspended at launch to on by resume, and to off by a kill, the destructor or a
    // failed launch. Atomic, because the loop polls it without a lock.
    std::atomic<int> state{E_CONTROL_OFF};

    // Runs when the last reference goes, be it the driver's or the thread's. Null handles are left
    // by a launch that failed part way.
    ~ThreadControl()
    {
        for (win::HANDLE h : {wake, acknowledge, ended, thread})
            if (h) win::CloseHandle(h);
    }
};

namespace {

// Also the destructor's limit for all workers together.
constexpr DWORD kThreadOneLimitMs = 2000;
constexpr DWORD kThreadTwoLimitMs = 1000;
// Longest single wait within ThreadTwoKill's limit.
constexpr DWORD kThreadTwoStepMs = 100;

const char* controlName(int state)
{
    switch (state) {
    case CTolvaneTrovix::E_CONTROL_OFF: return "E_CONTROL_OFF";
    case CTolvaneTrovix::E_CONTROL_ON: return "E_CONTROL_ON";
    default: return "E_CONTROL_SUSPENDED";
    }
}

// Dispatches the messages waiting for the calling thread; what their handling
// throws is dropped.
void dispatchWaiting()
{
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        // The quit message was taken off the queue, so it is posted again for the caller's own
        // message loop. Going on here would only fetch it again.
        if (msg.message == win::WM_QUIT) {
            win::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // An exception must not leave ThreadTwoKill before it has finished waiting for the thread.
        try {
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
        } catch (...) {
            TVP_TRACE("ThreadTwoKill: a message's handling threw");
        }
    }
}

}  // namespace

CTolvaneTrovix::~CTolvaneTrovix()
{
    // A suspended loop is let through its wake-up; it then finds itself off.
    for (ControlRef* slot : {&m_one, &m_two}) {
        // The move empties the slot, and the thread's own reference keeps the events open. The
        // state goes off before the wake-up, or a woken loop could still start a cycle.
        if (const ControlRef c = std::move(*slot)) {
            c->state = E_CONTROL_OFF;
            win::SetEvent(c->wake);
        }
    }
    // Counts the end-probing workers as well as the two loops, since each reports through
    // WorkerEnded.
    if (!WaitForWorkers(kThreadOneLimitMs))
        TVP_TRACE("~CTolvaneTrovix: " << m_runningWorkers << " workers did not end");
    // Another driver may have been installed since; that one stays.
    if (tvp::driverLink() == this) tvp::installDriverLink(nullptr);
}

void CTolvaneTrovix::WorkerEnded()
{
    // Notified under the lock: the destructor cannot go before it returns.
    std::lock_guard<std::mutex> lock(m_workersLock);
    --m_runningWorkers;
    m_workersEnded.notify_all();
}

// Waits for the count rather than for a notification, as the end of one worker may leave others
// running.
bool CTolvaneTrovix::WaitForWorkers(double ms)
{
    std::unique_lock<std::mutex> lock(m_workersLock);
    return timekeep::Clock::instance().waitFor(lock, m_workersEnded, timekeep::fromMs(ms),
                                               [this] { return m_runningWorkers == 0; });
}

int CTolvaneTrovix::ControlOne() const { return m_one ? m_one->state.load() : E_CONTROL_OFF; }
int CTolvaneTrovix::ControlTwo() const { return m_two ? m_two->state.load() : E_CONTROL_OFF; }

// Both threads are created suspended before either is resumed, so that no loop runs unless both
// exist.
bool CTolvaneTrovix::StartThreads()
{
    SetUpRecord();
    if (!ThreadOneLaunch()) return false;
    // The earlier loop is gone and the new one waits for its wake-up.
    DropPendingState();
    if (!ThreadTwoLaunch()) {
        ThreadOneKill();
        return false;
    }
    ThreadOneResume();
    ThreadTwoResume();
    return true;
}

void CTolvaneTrovix::StopThreads()
{
    ModeSet(-1);
    ThreadTwoKill();
    ThreadOneKill();
}

int CTolvaneTrovix::launch(ControlRef& slot, int which)
{
    // The earlier loop is told to stop before its slot is reused.
    if (slot) which == 1 ? ThreadOneKill() : ThreadTwoKill();
    auto c = std::make_shared<ThreadControl>();
    c->wake = win::CreateEvent(false, false);
    c->acknowledge = win::CreateEvent(false, false);
    c->ended = win::CreateEvent(false, false);
    // Set before the thread exists: resume acts on this state alone, and the default E_CONTROL_OFF
    // would end the loop at its first check.
    c->state = E_CONTROL_SUSPENDED;
    if (which == 1) TVP_TRACE("ThreadOneLaunch sets m_enControlOne to E_CONTROL_SUSPENDED");
    if (c->wake && c->acknowledge && c->ended) {
        // Counted before the thread starts, because a quick thread could otherwise reach
        // WorkerEnded first and take the count below 0. A failed creation takes it back.
        ++m_runningWorkers;
        // The thread may run before its handle is assigned to c->thread; the thread procedures do
        // not use that field.
        c->thread = win::CreateThread([this, c, which] {
            which == 1 ? ThreadProcOne(c) : ThreadProcTwo(c);
            WorkerEnded();
            return DWORD(0);
        });
        if (!c->thread) --m_runningWorkers;
    }
    // The slot stays empty on this path, and the events close when c goes out of scope.
    if (!c->thread) {
        c->state = E_CONTROL_OFF;
        if (which == 1) TVP_TRACE("ThreadOneLaunch sets m_enControlOne to E_CONTROL_OFF");
        return 0;
    }
    slot = std::move(c);
    return 1;
}

int CTolvaneTrovix::resume(const ControlRef& c, int which)
{
    if (!c) return 1;
    if (which == 1) TVP_TRACE("ThreadOneResume with " << controlName(c->state));
    int suspended = E_CONTROL_SUSPENDED;
    // Only the caller that turns suspended into on may wait below. For a loop already on, no
    // acknowledgement would come and the unlimited wait would hang.
    if (c->state.compare_exchange_strong(suspended, E_CONTROL_ON)) {
        if (which == 1) TVP_TRACE("ThreadOneResume sets m_enControlOne to E_CONTROL_ON");
        win::SetEvent(c->wake);
        // Short despite having no limit: the thread acknowledges before its first cycle.
        win::WaitForSingleObject(c->acknowledge, win::INFINITE);
    }
    return 1;
}

int CTolvaneTrovix::ThreadOneLaunch() { return launch(m_one, 1); }
int CTolvaneTrovix::ThreadTwoLaunch() { return launch(m_two, 2); }
int CTolvaneTrovix::ThreadOneResume() { return resume(m_one, 1); }
int CTolvaneTrovix::ThreadTwoResume() { return resume(m_two, 2); }

int CTolvaneTrovix::ThreadOneKill()
{
    if (!m_one) return 1;
    // From here ControlOne gives off, and a call that re-enters during the wait below returns at
    // once.
    ControlRef c = std::move(m_one);
    // A suspended thread has to be woken before it can end. Setting off first would make resume's
    // exchange fail and leave the thread asleep.
    resume(c, 1);
    TVP_TRACE("ThreadOneKill sets m_enControlOne to E_CONTROL_OFF");
    c->state = E_CONTROL_OFF;
    DWORD index = 0;
    // In a single-threaded apartment this wait still serves incoming COM calls, so a loop in the
    // middle of a call to this thread can finish it.
    if (CoWaitForMultipleHandles(0, kThreadOneLimitMs, 1, &c->thread, &index) != S_OK) {
        // Closing the handle detaches the thread; it ends at its next check.
        TVP_TRACE("ThreadOneKill: thread did not end");
    }
    return 1;
}

// Follows ThreadOneKill's order, but waits on the ended event in short steps and dispatches this
// thread's messages itself in between.
int CTolvaneTrovix::ThreadTwoKill()
{
    if (!m_two) return 1;
    ControlRef c = std::move(m_two);
    resume(c, 2);
    c->state = E_CONTROL_OFF;
    const double start = tvp::nowMs();
    bool ended = false;
    for (;;) {
        // Recomputed on every pass, so a stream of messages cannot stretch the wait beyond the
        // limit.
        const double left = kThreadTwoLimitMs - (tvp::nowMs() - start);
        if (left <= 0) break;
        // Rounded up so that a small rest does not become a 0 ms wait: 0.4 gives 1 and 37.2 gives
        // 38, while 640 is cut to 100.
        const DWORD step = left < kThreadTwoStepMs ? static_cast<DWORD>(left + 0.999) : kThreadTwoStepMs;
        const DWORD r = win::MsgWaitForMultipleObjects(1, &c->ended, false, step, win::QS_ALLINPUT);
        if (r == win::WAIT_OBJECT_0) {
            ended = true;
            break;
        }
        // With one handle, the result one above WAIT_OBJECT_0 means that messages are waiting. A
        // timeout just goes round again.
        if (r == win::WAIT_OBJECT_0 + 1) dispatchWaiting();
    }
    if (ended) {
        // It has set its event on its way out: joined on its last lines.
        win::WaitForSingleObject(c->thread, win::INFINITE);
    } else {
        TVP_TRACE("ThreadTwoKill: thread did not end");
    }
    return 1;
}

void CTolvaneTrovix::ThreadProcOne(const ControlRef& c)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // The inner block removes the filter while the apartment still exists, before
        // CoUninitialize.
        CComMessageFilter::Scope filter;
        win::WaitForSingleObject(c->wake, win::INFINITE);
        TVP_TRACE("ThreadProcOne resumed");
        win::SetEvent(c->acknowledge);
        while (c->state != E_CONTROL_OFF) ProbingCycle(c->state);
    }
    CoUninitialize();
    win::SetEvent(c->ended);
    TVP_TRACE("ThreadProcOne returns");
}

void CTolvaneTrovix::ThreadProcTwo(const ControlRef& c)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CComMessageFilter::Scope filter;
        win::WaitForSingleObject(c->wake, win::INFINITE);
        TVP_TRACE("ThreadProcTwo resumed");
        win::SetEvent(c->acknowledge);
        // Times at which each sender is next due; 0 makes both due on the first pass.
        double pointsTime = 0, positionTime = 0;
        while (c->state != E_CONTROL_OFF) {
            // The sender returns the milliseconds until its next turn: 50 returned at 1000 means
            // nothing before 1050. While m_aborting is not 0 the due time stands, so sending
            // resumes on the first pass after it.
            if (tvp::nowMs() >= pointsTime && m_aborting == 0) pointsTime = tvp::nowMs() + SendProbedPoints();
            if (tvp::nowMs() >= positionTime && m_aborting == 0)
                positionTime = tvp::nowMs() + SendProbePositionAndDirection();
            // A switch to off is noticed only after this sleep, so it adds to the time a kill
            // waits.
            win::Sleep(tvp::kPollMs);
        }
    }
    CoUninitialize();
    win::SetEvent(c->ended);
    TVP_TRACE("ThreadProcTwo returns");
}

bool CTolvaneTrovix::ThreadEndProbingLaunch()
{
    TVP_TRACE("ThreadEndProbingLaunch");
    ++m_runningWorkers;
    const win::HANDLE h = win::CreateThread([this] {
        ThreadProcEndProbing();
        WorkerEnded();
        return DWORD(0);
    });
    if (!h) {
        --m_runningWorkers;
        TVP_TRACE("ThreadEndProbingLaunch failed");
        return false;
    }
    // Closing the handle does not stop the thread; the destructor follows it through
    // m_runningWorkers.
    win::CloseHandle(h);
    TVP_TRACE("ThreadEndProbingLaunch success");
    return true;
}

void CTolvaneTrovix::ThreadProcEndProbing()
{
    TVP_TRACE("ThreadProcEndProbing");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CComMessageFilter::Scope filter;
        TVP_TRACE("ThreadProcEndProbing test");
        // Copied once, so that the test and the fetch use the same cookie; 0 means there is nobody
        // to tell.
        if (const std::uint32_t cookie = m_probeFeedbackCookie) {
            TVP_TRACE("ThreadProcEndProbing will do");
            tvp::GlobalRef<HostProbeFeedback> feedback(cookie, IID_HostProbeFeedback);
            if (feedback) {
                TVP_TRACE("ThreadProcEndProbing do it");
                feedback->ProbingEnded();
                TVP_TRACE("ThreadProcEndProbing release");
            }
        }
    }
    TVP_TRACE("ThreadProcEndProbing will end");
    CoUninitialize();
    TVP_TRACE("ThreadProcEndProbing return");
}
