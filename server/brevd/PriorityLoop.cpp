/*
 * Serves one waiting message per turn, picked by the age of its class, and turns failures out of
 * handlers into log records. The class table becomes a compact list of queue probes once, before
 * the loop. In each turn the peek hands `choose` a mask of the matching probes, and the probe it
 * returns names the message to take. The ages live across turns and carry the fairness between
 * classes. When no class waits, a blocking wait takes the next message of any kind.
 */
#include "server/brevd/PriorityLoop.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdint>
#include <exception>
#include <typeinfo>

#include "platform/bcam/BcamException.h"
#include "platform/com/Comdef.h"
#include "platform/mfc/WinUser.h"
#include "platform/mishap/Error.h"
#include "server/brevd/BrevdLogger.h"

namespace brevd {

namespace {

constexpr int kClasses = 8;
constexpr int kImageClass = 7;

struct MessageClass {
    bool ownWindow;  // the class is every message of one window
    win::UINT first, last;
    const char* trace;  // null: no trace record
};

// The row number is the class number: `ages`, `windows`, `kImageClass` and the idle resets of
// classes 0 and 2 all index by it, and ties go to the earlier row. A moved row means changing them
// together.
const MessageClass kClassTable[kClasses] = {
    {false, win::WM_TIMER, win::WM_TIMER, "Timer message in queue"},
    {true, 0, 0, "Socket message in queue"},
    {true, 0, 0, "Serial message in queue"},
    {false, win::WM_COMMAND, win::WM_COMMAND, "Main win message in queue"},
    {false, win::WM_PAINT, win::WM_PAINT, "Paint message in queue"},
    {false, 0x0200, 0x020D, "Mouse message in queue"},
    {false, 0x0100, 0x0109, nullptr},
    {false, kImageMessageFirst, kImageMessageLast, "Image message in queue"},
};

// Runs inside a catch block, where the neighbouring handlers no longer apply: an exception let out
// of here would leave the loop itself. So a failed shutdown step is only logged.
void safeTerminate(const std::function<void()>& terminate)
{
    if (!terminate) return;
    try {
        terminate();
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(brevdLogger(), "Error while terminating : " << errorMessage(e));
    } catch (...) {
        LOG4CPLUS_ERROR(brevdLogger(), "Unknown Error while terminating");
    }
}

}  // namespace

LoopEnd runPriorityLoop(win::HWND socketWindow, win::HWND serialWindow, win::HACCEL accelerators,
                        win::MSG& last, const std::function<void()>& terminate)
{
    log4cplus::Logger& logger = brevdLogger();
    std::uint16_t ages[kClasses] = {3, 3, 3, 3, 3, 3, 0, 3};
    const win::HWND windows[kClasses] = {nullptr, socketWindow, serialWindow, nullptr,
                                         nullptr, nullptr, nullptr, nullptr};
    // The probes of the classes, made in one look at the queue.
    win::MessageFilter filters[kClasses];
    int classOf[kClasses];
    int probeOf[kClasses];
    unsigned probes = 0;
    for (int c = 0; c < kClasses; ++c) {
        probeOf[c] = -1;
        const MessageClass& k = kClassTable[c];
        // A null window with the range 0 to 0 is the filter for every message, so this class would
        // swallow all the others. Skipping it makes probe and class numbers differ: without a
        // socket window, probe 1 is class 2.
        if (k.ownWindow && !windows[c]) continue;
        filters[probes] = {windows[c], k.first, k.last};
        probeOf[c] = static_cast<int>(probes);
        classOf[probes++] = c;
    }
    for (;;) {
        try {
            const bool trace = logger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL);
            // The waiting classes and the choice among them, in the look at
            // the queue that takes the chosen class's first message.
            unsigned pending = 0;
            int chosen = -1;
            // Sets `pending` and `chosen` afresh for the code after the peek; -1 means that
            // nothing is to be taken.
            auto choose = [&](unsigned waiting) {
                pending = 0;
                for (unsigned p = 0; p < probes; ++p)
                    if (waiting & (1u << p)) pending |= 1u << classOf[p];
                chosen = -1;
                if (!pending) return -1;
                // A served image class restarts at age 0, seven turns of others bring it to 7, and
                // the eighth is its own. Without this test it would lose every tie, being the last
                // class, once ages of 6 count as equal.
                if ((pending & (1u << kImageClass)) && ages[kImageClass] >= kImageTurnBound - 1)
                    chosen = kImageClass;
                // With timers at age 3 and the socket at 5, threshold 5 picks the socket; at 6 and
                // 9 both pass threshold 6 and the timer wins. Threshold 0 accepts any waiting
                // class, so `chosen` is valid below.
                for (int threshold = 6; threshold >= 0 && chosen < 0; --threshold)
                    for (int c = 0; c < kClasses; ++c)
                        if ((pending & (1u << c)) && ages[c] >= threshold) {
                            chosen = c;
                            break;
                        }
                return probeOf[chosen];
            };
            int taken = -1;
            win::PeekMessageMaskAndTake(filters, probes, choose, &last, taken);
            if (trace) {
                for (int c = 0; c < kClasses; ++c)
                    if ((pending & (1u << c)) && kClassTable[c].trace)
                        LOG4CPLUS_TRACE(logger, kClassTable[c].trace);
                if (pending) LOG4CPLUS_TRACE(logger, "Mess Prio " << chosen);
            }
            if (pending) {
                // Gone meanwhile (a paint message of the GUI layer): look again.
                if (taken < 0) continue;
                // Ageing comes before the reset, so the served class ends at 0 and not 1, and
                // before the dispatch, so a turn whose handler throws still counts.
                for (auto& age : ages) age = static_cast<std::uint16_t>(age + 1);
                ages[chosen] = 0;
            } else {
                ages[0] = 5;
                ages[2] = 5;
                // The result is 0 for WM_QUIT, which the message test below handles; only -1 is a
                // failed wait.
                const win::BOOL got = win::GetMessage(&last, nullptr, 0, 0);
                if (got == -1) return LoopEnd::WaitFailed;
            }
            if (last.message == win::WM_QUIT) return LoopEnd::Quit;
            if (!win::TranslateAccelerator(last.hwnd, accelerators, &last)) {
                win::TranslateMessage(&last);
                win::DispatchMessage(&last);
            }
        } catch (const Bcam::BcamException& e) {
            LOG4CPLUS_ERROR(logger, "Error BCam : " << e.Error() << " : " << e.Description()
                                                    << " : " << e.Context());
            return LoopEnd::CameraError;
        } catch (const Error& e) {
            LOG4CPLUS_FATAL(logger, errorMessage(e));
            safeTerminate(terminate);
        } catch (const _com_error& e) {
            LOG4CPLUS_ERROR(logger, "Error Com : " << e.ErrorMessage());
            safeTerminate(terminate);
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(logger, "Error std::exception : " << e.what() << " type "
                                                              << typeid(e).name());
            safeTerminate(terminate);
        } catch (...) {
            LOG4CPLUS_FATAL(logger, "Unknown Fatal Error");
            safeTerminate(terminate);
        }
    }
}

}  // namespace brevd
