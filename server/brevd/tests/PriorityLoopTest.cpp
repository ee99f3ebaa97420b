#include "server/brevd/PriorityLoop.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/bcam/BcamException.h"
#include "platform/com/Comdef.h"
#include "platform/mfc/WinUser.h"
#include "platform/mishap/Error.h"
#include "server/brevd/BrevdServer.h"
#include "testing/TestSupport.h"

namespace brevdlooptest {

using brevd::LoopEnd;
using brevd::runPriorityLoop;
using brevd::ServerWndProc;

// Where a test message goes.
enum Target { Socket, Serial, Other };

struct TestMessage {
    Target target;
    win::UINT id;
};

// ---- the ageing rule as stated: of the waiting classes the one of greatest
// age wins, ages of 6 and more being equal and ties going to the lower
// class, except that the image class goes first once its age is 7 or more;
// when none waits, timers and serial get age 5 and the first message of the
// queue is taken.
struct ModelMessage {
    TestMessage m;
    int seq;
};

bool inClass(int c, const TestMessage& m)
{
    switch (c) {
    case 0: return m.id == 0x0113;
    case 1: return m.target == Socket;
    case 2: return m.target == Serial;
    case 3: return m.id == 0x0111;
    case 4: return m.id == 0x000F;
    case 5: return m.id >= 0x0200 && m.id <= 0x020D;
    case 6: return m.id >= 0x0100 && m.id <= 0x0109;
    case 7: return m.id >= brevd::kImageMessageFirst && m.id <= brevd::kImageMessageLast;
    default: return false;
    }
}

using Batches = std::map<int, std::vector<int>>;  // seq -> seqs posted when it is served

std::vector<int> modelOrder(const std::vector<TestMessage>& all, const std::vector<int>& first,
                            const Batches& posts)
{
    std::deque<ModelMessage> queue;
    for (int s : first) queue.push_back({all[s], s});
    std::uint16_t age[8] = {3, 3, 3, 3, 3, 3, 0, 3};
    std::vector<int> order;
    for (;;) {
        int best = -1;
        for (int c = 0; c < 8; ++c) {
            bool waiting = false;
            for (const auto& q : queue) waiting = waiting || inClass(c, q.m);
            if (!waiting) continue;
            if (c == 7 && age[c] >= 7) {
                best = c;
                break;
            }
            const int a = age[c] < 6 ? age[c] : 6;
            if (best < 0 || a > (age[best] < 6 ? age[best] : 6)) best = c;
        }
        ModelMessage taken;
        if (best >= 0) {
            auto it = queue.begin();
            while (!inClass(best, it->m)) ++it;
            taken = *it;
            queue.erase(it);
            for (auto& a : age) ++a;
            age[best] = 0;
        } else {
            age[0] = age[2] = 5;
            if (queue.empty()) break;
            taken = queue.front();
            queue.pop_front();
        }
        order.push_back(taken.seq);
        const auto more = posts.find(taken.seq);
        if (more != posts.end())
            for (int s : more->second) queue.push_back({all[s], s});
    }
    return order;
}

// ---- the real loop over three windows that record what they are given.
class LoopRun {
public:
    LoopRun()
    {
        win::WNDCLASS cls;
        cls.lpfnWndProc = &LoopRun::proc;
        cls.lpszClassName = "BrevdLoopTestWindow";
        win::RegisterClass(&cls);
        for (auto& w : _windows) {
            w = win::CreateWindowEx(0, "BrevdLoopTestWindow", "", 0, 0, 0, 0, 0);
            win::SetWindowLongPtr(w, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
        }
    }
    ~LoopRun()
    {
        for (auto w : _windows) win::DestroyWindow(w);
        win::UnregisterClass("BrevdLoopTestWindow", nullptr);
        win::MSG drop;
        while (win::PeekMessage(&drop, nullptr, 0, 0, win::PM_REMOVE)) {
        }
    }

    void post(int seq) const
    {
        const TestMessage& m = all[seq];
        win::PostMessage(_windows[m.target], m.id, static_cast<win::WPARAM>(seq), 0);
    }

    // Runs the loop until the queue is empty; the order of service.
    std::vector<int> run(const std::vector<int>& first)
    {
        for (int s : first) post(s);
        win::PostQuitMessage(0);
        win::MSG last;
        end = runPriorityLoop(_windows[Socket], _windows[Serial], nullptr, last, terminate);
        return served;
    }

    std::vector<TestMessage> all;
    Batches posts;
    std::vector<int> served;
    std::function<void(int seq)> onServe;
    std::function<void()> terminate;
    LoopEnd end = LoopEnd::WaitFailed;

    win::HWND window(Target t) const { return _windows[t]; }

private:
    static win::LRESULT proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                             win::LPARAM lParam)
    {
        auto* self = reinterpret_cast<LoopRun*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
        if (!self || wParam >= self->all.size() || self->all[wParam].id != message)
            return win::DefWindowProc(hwnd, message, wParam, lParam);
        const int seq = static_cast<int>(wParam);
        self->served.push_back(seq);
        const auto more = self->posts.find(seq);
        if (more != self->posts.end())
            for (int s : more->second) self->post(s);
        if (self->onServe) self->onServe(seq);
        return 0;
    }

    win::HWND _windows[3] = {nullptr, nullptr, nullptr};
};

constexpr win::UINT kTimer = 0x0113, kCommand = 0x0111, kPaint = 0x000F, kMouse = 0x0201,
                    kKey = 0x0100, kApp = 0x8001, kImage = brevd::kImageMessageFirst;

TEST(PriorityLoop, ServesInTheOrderOfTheAgeingRuleOnRandomSequences)
{
    std::mt19937 random(20100208);
    const win::UINT ids[] = {kTimer, kCommand, kPaint, 0x0200, kMouse, 0x020D, kKey,
                             0x0102, 0x0109, kApp, kApp + 1, kImage, kImage + 1};
    const unsigned kinds = sizeof ids / sizeof ids[0];
    for (int round = 0; round < 60; ++round) {
        LoopRun run;
        const int count = 10 + static_cast<int>(random() % 120);
        for (int i = 0; i < count; ++i)
            run.all.push_back({static_cast<Target>(random() % 3), ids[random() % kinds]});
        // Message 0 starts; every later one is posted by an earlier one when
        // it is served, so that batches arrive after idle waits too.
        std::vector<int> first = {0};
        for (int s = 1; s < count; ++s) {
            const int by = static_cast<int>(random() % (s + 1)) - 1;
            if (by < 0 || random() % 4 == 0)
                first.push_back(s);
            else
                run.posts[by].push_back(s);
        }
        const std::vector<int> expected = modelOrder(run.all, first, run.posts);
        ASSERT_EQ(run.run(first), expected) << "round " << round;
        EXPECT_EQ(run.end, LoopEnd::Quit);
    }
}

TEST(PriorityLoop, ExamplesOfTheOrder)
{
    struct Case {
        const char* what;
        std::vector<TestMessage> all;
        std::vector<int> first;
        Batches posts;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {"socket before command on the first turn",
         {{Other, kCommand}, {Socket, kApp}},
         {0, 1},
         {},
         {1, 0}},
        {"keyboard after mouse at start", {{Other, kKey}, {Other, kMouse}}, {0, 1}, {}, {1, 0}},
        {"after an idle wait the timer, then serial, go first",
         {{Other, kApp}, {Other, kCommand}, {Socket, kApp}, {Serial, kApp}, {Other, kTimer}},
         {0},
         {{0, {1, 2, 3, 4}}},
         {0, 4, 3, 2, 1}},
        {"messages of no class one per wait, behind every class",
         {{Other, kApp}, {Other, kApp + 1}, {Other, kPaint}},
         {0, 1, 2},
         {},
         {2, 0, 1}},
    };
    for (const Case& c : cases) {
        LoopRun run;
        run.all = c.all;
        run.posts = c.posts;
        EXPECT_EQ(run.run(c.first), c.order) << c.what;
        EXPECT_EQ(modelOrder(c.all, c.first, c.posts), c.order) << c.what;
    }
}

// Two classes that wait on every turn take turns; a timer message that
// arrives in a socket flood is served on the first or second turn after it.
TEST(PriorityLoop, BusyClassesAlternateAndAFloodDoesNotStarveTimers)
{
    LoopRun run;
    const int n = 40;
    for (int i = 0; i < n; ++i) run.all.push_back({Socket, kApp});
    for (int i = 0; i < n; ++i) run.all.push_back({Other, kCommand});
    for (int i = 0; i + 1 < n; ++i) {
        run.posts[i].push_back(i + 1);
        run.posts[n + i].push_back(n + i + 1);
    }
    const std::vector<int> order = run.run({0, n});
    ASSERT_EQ(order.size(), std::size_t(2 * n));
    for (std::size_t k = 0; k < order.size(); ++k)
        EXPECT_EQ(order[k] < n, k % 2 == 0) << "turn " << k;

    for (int at : {0, 1, 7, 30}) {
        LoopRun flood;
        const int m = 60;
        for (int i = 0; i < m; ++i) flood.all.push_back({Socket, kApp});
        flood.all.push_back({Other, kTimer});
        // Each socket message posts two more while the flood lasts.
        for (int i = 0; 2 * i + 2 < m; ++i) flood.posts[i] = {2 * i + 1, 2 * i + 2};
        flood.posts[at].push_back(m);
        const std::vector<int> served = flood.run({0});
        const auto posted = std::find(served.begin(), served.end(), at) - served.begin();
        const auto timer = std::find(served.begin(), served.end(), m) - served.begin();
        EXPECT_GE(timer - posted, 1) << at;
        EXPECT_LE(timer - posted, 2) << at;
    }
}

// An image pair's message is served within the bound of turns whatever
// waits: behind 10 000 socket messages, and in a flood that keeps every other
// class waiting on every turn, whenever in the flood it comes.
TEST(PriorityLoop, AnImageMessageIsServedWithinTheBoundInAnyFlood)
{
    // The loop ends at the pair (a camera failure ends it at once), so the
    // messages left behind are never probed turn after turn.
    const auto endAt = [](LoopRun& run, int seq) {
        run.onServe = [&run, seq](int served) {
            if (served == seq) throw Bcam::BcamException(1, "end", "test");
        };
    };
    {
        LoopRun run;
        const int n = 10000;
        for (int i = 0; i < n; ++i) run.all.push_back({Socket, kApp});
        run.all.push_back({Other, kImage});
        endAt(run, n);
        std::vector<int> first(n + 1);
        for (int i = 0; i <= n; ++i) first[i] = i;
        for (int s : first) run.post(s);
        win::MSG last;
        run.end = runPriorityLoop(run.window(Socket), run.window(Serial), nullptr, last, {});
        ASSERT_EQ(run.end, LoopEnd::CameraError);
        ASSERT_FALSE(run.served.empty());
        EXPECT_EQ(run.served.back(), n);
        EXPECT_LE(run.served.size(), std::size_t(brevd::kImageTurnBound));
    }
    // Seven kinds that repost themselves when served: every other class waits
    // on every turn. The pair is posted by the k-th message served.
    const std::vector<TestMessage> flood = {{Other, kTimer}, {Socket, kApp},  {Serial, kApp},
                                            {Other, kCommand}, {Other, kPaint}, {Other, kMouse},
                                            {Other, kKey}};
    for (int at : {0, 1, 5, 6, 7, 8, 13, 40, 41, 42}) {
        LoopRun run;
        const int kinds = static_cast<int>(flood.size());
        const int rounds = 80;
        for (int r = 0; r < rounds; ++r)
            for (const TestMessage& m : flood) run.all.push_back(m);
        const int pair = static_cast<int>(run.all.size());
        run.all.push_back({Other, kImage});
        for (int s = 0; s + kinds < pair; ++s) run.posts[s].push_back(s + kinds);
        endAt(run, pair);
        int postedAt = -1;
        const auto serveFlood = run.onServe;
        run.onServe = [&](int seq) {
            if (static_cast<int>(run.served.size()) == at + 1) {
                postedAt = at;
                run.post(pair);
            }
            serveFlood(seq);
        };
        for (int s = 0; s < kinds; ++s) run.post(s);
        win::MSG last;
        run.end = runPriorityLoop(run.window(Socket), run.window(Serial), nullptr, last, {});
        ASSERT_EQ(run.end, LoopEnd::CameraError) << at;
        ASSERT_EQ(run.served.back(), pair) << at;
        const int turns = static_cast<int>(run.served.size()) - 1 - postedAt;
        EXPECT_GE(turns, 1) << at;
        EXPECT_LE(turns, brevd::kImageTurnBound) << at;
        // The flood itself still takes its turns: every class was served.
        std::vector<bool> seen(flood.size(), false);
        for (int s : run.served)
            if (s < pair) seen[static_cast<std::size_t>(s % kinds)] = true;
        if (at >= kinds) {
            for (int k = 0; k < kinds; ++k) EXPECT_TRUE(seen[static_cast<std::size_t>(k)]) << at;
        }
    }
}

// Handler failures: the record, then terminate and the next turn; a camera
// exception ends the loop at once.
TEST(PriorityLoop, FailuresOfHandlersAreLoggedAndEndInOrder)
{
    struct Case {
        const char* what;
        std::function<void()> raise;
        int level;
        std::string record;  // a prefix
        bool terminates;
    };
    const std::vector<Case> cases = {
        {"Error", [] { throw Error(__LINE__, __FILE__, "bad state", nullptr, 40000); },
         log4cplus::FATAL_LOG_LEVEL, "bad state", true},
        {"COM", [] { throw _com_error(E_FAIL); }, log4cplus::ERROR_LOG_LEVEL,
         "Error Com : Unspecified error", true},
        {"std", [] { throw std::runtime_error("boom"); }, log4cplus::ERROR_LOG_LEVEL,
         std::string("Error std::exception : boom type ") + typeid(std::runtime_error).name(),
         true},
        {"unknown", [] { throw 42; }, log4cplus::FATAL_LOG_LEVEL, "Unknown Fatal Error", true},
        {"camera", [] { throw Bcam::BcamException(7, "Bus reset", "Grab"); },
         log4cplus::ERROR_LOG_LEVEL, "Error BCam : 7 : Bus reset : Grab", false},
    };
    for (const Case& c : cases) {
        testsupport::LogCapture log("Brevon");
        LoopRun run;
        // The main window quits with code 1 on command 6, as the shutdown
        // function of the controller asks it to.
        win::WNDCLASS cls;
        cls.lpfnWndProc = ServerWndProc;
        cls.lpszClassName = "BrevdLoopTestMain";
        win::RegisterClass(&cls);
        const win::HWND main = win::CreateWindowEx(0, "BrevdLoopTestMain", "", 0, 0, 0, 0, 0);
        int terminated = 0;
        run.terminate = [&] {
            ++terminated;
            win::PostMessage(main, win::WM_COMMAND, 6, 0);
        };
        run.all = {{Socket, kApp}, {Other, kApp}, {Other, kApp + 1}};
        run.onServe = [&](int seq) {
            if (seq == 0) c.raise();
        };
        for (int s : {0, 1, 2}) run.post(s);
        win::MSG last;
        run.end = runPriorityLoop(run.window(Socket), run.window(Serial), nullptr, last,
                                  run.terminate);
        bool logged = false;
        for (const auto& e : log.snapshot())
            logged = logged || (e.first == c.level && e.second.rfind(c.record, 0) == 0);
        EXPECT_TRUE(logged) << c.what;
        if (c.terminates) {
            EXPECT_EQ(run.end, LoopEnd::Quit) << c.what;
            EXPECT_EQ(last.wParam, 1u) << c.what;
            EXPECT_EQ(terminated, 1) << c.what;
            // The two messages before the quit were served first.
            EXPECT_EQ(run.served, (std::vector<int>{0, 1, 2})) << c.what;
        } else {
            EXPECT_EQ(run.end, LoopEnd::CameraError) << c.what;
            EXPECT_EQ(terminated, 0) << c.what;
            EXPECT_EQ(run.served, std::vector<int>{0}) << c.what;
        }
        win::DestroyWindow(main);
        win::UnregisterClass("BrevdLoopTestMain", nullptr);
    }
}

}  // namespace brevdlooptest
