#pragma once

// State of the message core shared by its units (Sync, Threads, Window);
// internal to platform/win. Everything here is guarded by Kernel::m.

#include <sys/epoll.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/timekeep/Clock.h"
#include "platform/win/Faults.h"
#include "platform/win/GuiHooks.h"
#include "platform/win/Waitable.h"
#include "platform/win/Window.h"

namespace win {
namespace detail {

// What a thread waits on itself beside its queue: an epoll set that holds
// the thread's wake (an eventfd, key 0) and the sockets selected to windows
// of a thread that watches its own sockets (keys: their handles). Shared by
// the thread, its waits and the socket layer's entries, so its descriptors
// stay open while any of them may still use one.
class PollSet {
public:
    static constexpr std::uint64_t kWakeKey = 0;

    PollSet();
    ~PollSet();
    PollSet(const PollSet&) = delete;
    PollSet& operator=(const PollSet&) = delete;

    bool valid() const { return _epoll >= 0 && _wake >= 0; }
    int descriptor() const { return _epoll; }
    // Ends the thread's poll (or the next one); any thread, any lock.
    void wake() const;
    // Takes what is ready within timeoutMs (-1: no limit; 0: a look) into
    // `ready`, the wake consumed and left out; answers how many. No lock held.
    int take(epoll_event* ready, int capacity, int timeoutMs);
    // How many sockets the socket layer has in the set: a look at a set
    // without any needs no system call.
    std::atomic<int> sockets{0};

private:
    int _epoll = -1;
    int _wake = -1;
};

// One waiting thread: whatever may end its wait wakes it, and it looks again.
// Made by make_shared, so that a notification given after the core's lock is
// released still finds it when the wait has ended meanwhile.
struct Waiter : std::enable_shared_from_this<Waiter> {
    std::condition_variable cv;
    bool notified = false;
    bool gui = false;  // the GUI thread waiting in Qt's event loop: woken through the hooks
    // Set while the thread polls its descriptors instead of waiting on cv:
    // a wake from another thread goes through the set too.
    std::shared_ptr<PollSet> pollSet;
    DWORD thread = 0;  // the waiting thread
    // A wait that the threads changing its objects complete themselves (a
    // plain wait on objects without descriptors): under the core's lock the
    // changer takes the objects for the waiter, records `result`, takes the
    // waiter off their lists and wakes it alone; the waiter sleeps on
    // handOffLock, not on the core's lock, and returns without taking that
    // again. A change that completes nothing wakes nobody.
    bool handOff = false;
    bool waitAll = false;
    bool done = false;           // core lock
    DWORD result = WAIT_TIMEOUT;  // core lock; read by the waiter once handedOver
    const std::vector<std::shared_ptr<WaitableObject>>* objects = nullptr;  // in the wait's order
    const std::vector<WaitableObject*>* distinct = nullptr;               // each once
    // On the real clock the waiter sleeps on handState (a futex: 0 waiting,
    // 2 asleep, 1 handed over), woken by a system call only when asleep; on
    // a manual clock on cv and handOffLock, whose timed wait the clock ends.
    bool onFutex = false;
    std::atomic<std::uint32_t> handState{0};
    std::mutex handOffLock;
    bool handedOver = false;  // under handOffLock
    // Core lock held. Within a WakeAfterUnlock scope of the calling thread the
    // notification is given at the end of the scope.
    void wake();
    // The notification itself (cv, and the poll set from another thread).
    void notify();
};

// Declared before the core's lock is taken: the waiters woken under the lock
// are notified when the scope ends, the lock released by then, so that the
// woken threads do not run into it while it is still held. Nests.
class WakeAfterUnlock {
public:
    WakeAfterUnlock();
    ~WakeAfterUnlock();
    WakeAfterUnlock(const WakeAfterUnlock&) = delete;
    WakeAfterUnlock& operator=(const WakeAfterUnlock&) = delete;
    // Notifies at once what the calling thread has collected: before it waits
    // itself.
    static void flush();
};

// The layer's futex calls on a 32-bit word: futexWait sleeps while the word
// holds `expected`, until a wake or for at most `ns` nanoseconds (LLONG_MAX:
// no limit); futexWake wakes one thread asleep on it.
void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, long long ns);
void futexWake(std::atomic<std::uint32_t>& word);

// The calling thread's own T, made on its first use and deleted when the
// thread ends. Its state is trivially destructible, so that calls once the
// thread's objects have gone (a process's exit handlers run after them) find
// no object instead of a destroyed one.
template <class T>
class ThreadOwned {
public:
    // The thread's object, made now if it has none; null once it has ended.
    static T* get()
    {
        if (t_state.ended) return nullptr;
        if (!t_state.object) {
            (void)&t_ender;  // ends the object with the thread
            t_state.object = new T;
        }
        return t_state.object;
    }
    // The thread's object if it has one.
    static T* existing() { return t_state.object; }

private:
    struct State {
        T* object;
        bool ended;
    };
    struct Ender {
        ~Ender()
        {
            delete t_state.object;
            t_state.object = nullptr;
            t_state.ended = true;
        }
    };
    static inline thread_local State t_state{nullptr, false};
    static inline thread_local Ender t_ender;
};

// A list of the calling thread's, kept with its room for its next calls, one
// for each depth of nested calls (a wait may run code that waits again).
// Held by a KeptList for one call; emptied when it ends. Once the thread's
// objects have gone (a process's exit handlers run after them), each call
// has a list of its own.
template <class T>
class KeptList {
public:
    KeptList() : _slot(enter(_own)) {}
    ~KeptList()
    {
        _slot.clear();
        if (&_slot != &_own) --ThreadOwned<Lists>::existing()->depth;
    }
    KeptList(const KeptList&) = delete;
    KeptList& operator=(const KeptList&) = delete;
    std::vector<T>& operator*() { return _slot; }

private:
    struct Lists {
        std::deque<std::vector<T>> byDepth;  // a deque: grown, its lists stay in place
        std::size_t depth = 0;
    };

    static std::vector<T>& enter(std::vector<T>& own)
    {
        Lists* const lists = ThreadOwned<Lists>::get();
        if (!lists) return own;
        Lists& l = *lists;
        if (l.depth == l.byDepth.size()) l.byDepth.emplace_back();
        return l.byDepth[l.depth++];
    }
    std::vector<T> _own;  // declared first: _slot may refer to it
    std::vector<T>& _slot;
};

struct Timer {
    timekeep::Duration period{0};
    timekeep::Clock::EventId event = 0;
    std::uint64_t generation = 0;  // events of an older arming carry an older one
    bool pending = false;          // fell due, WM_TIMER not taken yet
    std::uint64_t dueOrder = 0;    // order in which pending timers fell due
};

using ClassKey = std::pair<std::string, HINSTANCE>;  // lower-case name, instance

struct WindowState {
    HWND hwnd = nullptr;
    DWORD ownerThread = 0;
    ClassKey classKey;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    bool gui = false;
    bool destroying = false;
    std::map<UINT_PTR, Timer> timers;
};

struct WindowClass {
    std::string name;  // as registered
    WNDCLASSEX cls;
    int windows = 0;
};

// A message sent from another thread, waiting for the owner of its window.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    bool served = false;  // false when the window went first
    std::shared_ptr<Waiter> sender;
};

class MutexObject;

// A thread's posted messages in order, with how many of each kind (window
// and message) wait, so that a look for kinds of messages reads the kinds
// (a few) rather than the whole queue. Lock held for every call.
class PostedQueue {
public:
    using iterator = std::deque<MSG>::iterator;

    bool empty() const { return _messages.empty(); }
    std::size_t size() const { return _messages.size(); }
    iterator begin() { return _messages.begin(); }
    iterator end() { return _messages.end(); }
    void push_back(const MSG& m)
    {
        _messages.push_back(m);
        for (Kind& k : _kinds)
            if (k.hwnd == m.hwnd && k.message == m.message) {
                ++k.count;
                return;
            }
        _kinds.push_back({m.hwnd, m.message, 1});
    }
    iterator erase(iterator it)
    {
        forget(*it);
        return _messages.erase(it);
    }
    // Removes every message that `gone` holds for, keeping the others' order.
    template <class Gone>
    void eraseIf(Gone gone)
    {
        auto kept = _messages.begin();
        for (auto it = _messages.begin(); it != _messages.end(); ++it) {
            if (gone(*it)) {
                forget(*it);
                continue;
            }
            if (kept != it) *kept = *it;
            ++kept;
        }
        _messages.erase(kept, _messages.end());
    }
    // f(hwnd, message) once for every kind of message that waits.
    template <class F>
    void forEachKind(F f) const
    {
        for (const Kind& k : _kinds) f(k.hwnd, k.message);
    }

private:
    struct Kind {
        HWND hwnd;
        UINT message;
        std::size_t count;
    };
    void forget(const MSG& m)
    {
        for (auto k = _kinds.begin(); k != _kinds.end(); ++k)
            if (k->hwnd == m.hwnd && k->message == m.message) {
                if (--k->count == 0) _kinds.erase(k);
                return;
            }
    }

    std::deque<MSG> _messages;
    std::vector<Kind> _kinds;
};

struct ThreadRecord {
    DWORD id = 0;
    PostedQueue posted;
    bool quit = false;
    int quitCode = 0;
    Waiter* inputWaiter = nullptr;  // the thread's wait that also ends on a message
    std::uint64_t inputSerial = 0;  // counts wakeInput calls: input that came while unlocked
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool gui = false;
    int guiWaitDepth = 0;
    std::vector<std::weak_ptr<MutexObject>> ownedMutexes;
    // Timers without window (SetTimer with a null window), by id.
    std::map<UINT_PTR, Timer> timers;
    std::map<UINT_PTR, TIMERPROC> timerProcs;
    // The thread's poll set, made at its first polling wait; written only by
    // the thread itself, so the thread reads it without the lock.
    std::shared_ptr<PollSet> pollSet;
    // The sockets selected to the thread's windows are watched in its own set
    // (watchSocketsOnThisThread); same rule as pollSet.
    bool watchesOwnSockets = false;
};

// A re-entrant mutex: free, or owned by one thread `count` times.
class MutexObject : public WaitableObject, public std::enable_shared_from_this<MutexObject> {
public:
    bool isSignaled(DWORD threadId) const override { return owner == 0 || owner == threadId; }
    bool acquire(DWORD threadId) override;
    // The owner released it for the last time, or ended (abandoned).
    void freed(bool abandon);

    DWORD owner = 0;
    unsigned count = 0;
    bool abandoned = false;
};

struct Kernel {
    std::mutex m;
    std::uintptr_t lastHandle = 0;  // handle values: multiples of 4, never reused
    std::unordered_map<std::uintptr_t, std::shared_ptr<WaitableObject>> objects;
    std::unordered_map<std::uintptr_t, std::shared_ptr<WindowState>> windows;
    std::map<ClassKey, WindowClass> classes;
    std::map<std::string, UINT> registeredMessages;  // by lower-case name
    std::atomic<GuiHooks*> hooks{nullptr};
    std::unordered_map<DWORD, std::shared_ptr<ThreadRecord>> threads;
    DWORD lastThreadId = 0;
    std::uint32_t registeredClasses = 0;
    std::uint64_t lastTimerGeneration = 0;
    std::uint64_t lastDueOrder = 0;
    UINT_PTR lastThreadTimerId = 0;
    std::map<WinCall, std::pair<DWORD, unsigned>> faults;  // error, calls left
    std::map<WinCall, unsigned> faultsAfter;               // calls passing first
    // Serves the sockets' events that a thread took from its own poll set
    // (the socket layer's, set when it starts); called without the core's lock.
    std::atomic<void (*)(const epoll_event*, int)> serveSockets{nullptr};

    std::uintptr_t newHandleValue() { return lastHandle += 4; }
};

// The core; never destroyed, so that threads and clock events ending late
// still find it.
Kernel& kernel();

// The calling thread's record, made at its first use.
ThreadRecord& currentThread(Kernel& k);
// A new record for a thread about to start.
std::shared_ptr<ThreadRecord> newThreadRecord(Kernel& k);
// Makes `record` the calling thread's (a thread made by CreateThread) and
// makes its per-thread state; without the lock.
void adoptThreadRecord(Kernel& k, std::shared_ptr<ThreadRecord> record);
// Makes the calling thread's per-thread state, whose first use registers
// with the loader's lock: a thread of the layer calls it first, before it
// takes any lock, so it never waits for a library's load or unload with a
// lock held.
void prepareThreadState();
// The end of the calling thread: removes its windows and timers, abandons its
// mutexes and drops its queue. Takes the lock itself.
void retireCurrentThread();

// The calling thread's poll set, made when it has none; null when it cannot
// be made. Lock held.
std::shared_ptr<PollSet> pollSetOf(ThreadRecord& self);
// The poll set of the thread that owns `hwnd` when that thread watches its own
// sockets; null otherwise. Lock held.
std::shared_ptr<PollSet> ownSocketSetOf(Kernel& k, HWND hwnd);
// Whether the calling thread watches sockets of its own now; without the lock.
bool watchesOwnSocketsNow();
// Whether a message may be taken from the calling thread's queue only after a
// look at its own sockets: after many taken without one (so that a queue that
// never empties does not starve them). A thread that finds no message looks
// (or polls) anyway. Without the lock.
bool socketLookDue();
// Whether the GUI layer's events are due a turn on the calling thread: after
// many calls that take from its queue without one (a queue that never
// empties would otherwise keep Qt's repaints and input waiting for good).
// A GUI thread that finds no message waits in the GUI layer anyway. Without
// the lock.
bool guiEventsDue();
// The GUI layer's turn on the GUI thread (counted as a wait for input, so
// that its wake-up pumps nothing); nothing inside one or on another thread.
// Without the lock.
void serveGuiEvents();
// A look at the calling thread's own sockets: the notifications of those
// ready are posted to its queue. Without the lock.
void serveOwnSockets();
// The same with the lock held on entry and on return (released meanwhile
// only when the thread has sockets of its own).
void serveOwnSockets(std::unique_lock<std::mutex>& lock);

// True, with the last error set, when an injected failure hits this call.
bool failsNow(Kernel& k, WinCall call);

std::shared_ptr<WindowState> windowOf(Kernel& k, HWND hwnd);
// The same without a share of it, for a look under the lock.
WindowState* windowAt(Kernel& k, HWND hwnd);
// Whether a message waits for the thread: posted, a due timer, or WM_QUIT
// when `withQuit`.
bool hasInput(Kernel& k, const ThreadRecord& thread, bool withQuit = true);
void wakeInput(ThreadRecord& thread);
// Serves the messages sent to the calling thread from other threads; takes
// and releases the lock around each procedure call. Answers how many.
int serveSentMessages(std::unique_lock<std::mutex>& lock);
// How deep the calling thread is in serving messages sent from other threads
// (InSendMessage); a send to one of its own windows counts 0 meanwhile.
int& servingSentDepth();
// Completes the sends still waiting for a thread or window (lock held).
void abandonSentMessages(ThreadRecord& thread, HWND onlyWindow = nullptr);

// The one wait of the core, with the lock held: objects (any or all), and the
// calling thread's queue when `forInput`. Answers WAIT_OBJECT_0 + i,
// WAIT_ABANDONED_0 + i, WAIT_OBJECT_0 + objects.size() for a message, or
// WAIT_TIMEOUT.
class WaitCore {
public:
    // Returns with the lock held, except when the wait was handed over
    // (Waiter::handOff): then released.
    static DWORD wait(std::unique_lock<std::mutex>& lock,
                      const std::vector<std::shared_ptr<WaitableObject>>& objects, bool waitAll,
                      DWORD ms, bool forInput);
    // Waits without limit until a message reaches the thread's queue (or a
    // timer of its windows falls due) after the call began.
    static void waitForNewInput(std::unique_lock<std::mutex>& lock);
    // Waits until a message other than WM_QUIT waits for the thread or
    // `realDeadline` passes (real time, whatever the process clock).
    static void waitForInputReal(std::unique_lock<std::mutex>& lock,
                                 std::chrono::steady_clock::time_point realDeadline);
    // Completes a hand-off waiter's wait when its objects allow it now; true
    // when done (the waiter is then off every object's list). Lock held.
    static bool handOff(Waiter& w);

private:
    // Takes the objects for `thread` when they allow it: WAIT_OBJECT_0 + i,
    // WAIT_ABANDONED_0 + i, or WAIT_TIMEOUT. Lock held.
    static DWORD take(DWORD thread, const std::vector<std::shared_ptr<WaitableObject>>& objects,
                      bool waitAll);
    // Puts the waiter of `self` on the lists of the distinct objects of
    // `objects` (kept in `distinct`) and says how it will sleep: by hand-off,
    // polling, in the GUI's loop or woken. Lock held.
    static void enlist(Waiter& w, ThreadRecord& self,
                       const std::vector<std::shared_ptr<WaitableObject>>& objects,
                       std::vector<WaitableObject*>& distinct, bool waitAll, bool gui,
                       bool forInput);
    // Takes the waiter off the lists of its objects. Lock held.
    static void leave(Waiter& w, bool polls);
};

}  // namespace detail
}  // namespace win
