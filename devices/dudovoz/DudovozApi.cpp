// The exported C API over the link: result codes, the library's lock, the
// event thread that calls the callbacks and the connection request.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "devices/dudovoz/LinkCodes.h"
#include "devices/dudovoz/ProbeLink.h"
#include "devices/dudovoz/dudovoz.h"
#include "platform/timekeep/TickCount.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"

namespace {

using namespace dudovoz;

constexpr unsigned int kLibVersion = 0x0101000A;
constexpr int kFirstPort = 1;
constexpr int kLastPort = 31;
// Longest port name usePort accepts, without the terminator. The last name scanPorts tries,
// "COM31", needs five characters.
constexpr std::size_t kMaxPortName = 7;
constexpr std::size_t kPortNameBuffer = 64;
constexpr std::uint32_t kBlockSize = 12;
// Ceiling of the stop semaphores. It must stay at or above kStopRelease, because a release that
// would take the count past the maximum fails and wakes no thread.
constexpr win::LONG kStopMaximum = 32000;
// Units released to stop a thread. A satisfied wait consumes one unit, so a large count keeps the
// semaphore signalled for whichever wait the thread reaches next.
constexpr win::LONG kStopRelease = 30000;
constexpr std::uint32_t kDefaultRequestTimeoutS = 60;

// Probe parameters.
constexpr unsigned kLowBatteryFrequency = 0, kLowBatteryIntensity = 1, kLowBatteryDuration = 2,
                   kLowBatteryPeriod = 3, kBuzzerEnabled = 4, kClickDelay = 5,
                   kNotificationToShutDown = 6, kTimeToShutDown = 7, kLowBatteryThreshold = 8,
                   kProbeIdParameter = 9;

// The state of the library; created when it is loaded.
struct Library {
    // The mutex starts unowned, so the first caller on any thread can take it.
    Library() : apiLock(win::CreateMutex(false)) {}

    win::HANDLE apiLock;
    ProbeLink link;
    // Set when the link opens and cleared by closePort. It stays true after the dongle is lost, so
    // the port still has to be closed then.
    bool portInUse = false;
    // Set by the event thread when reading the link fails; opening or closing a port clears it.
    bool dongleLost = false;
    char portName[kPortNameBuffer] = {};
    bool wired = false;
    std::uint32_t dongleId = 0;
    win::HANDLE eventThread = nullptr;
    // Atomic because onEventThread reads it before the lock is taken. Zero means that no event
    // thread is registered.
    std::atomic<win::DWORD> eventThreadId{0};
    win::HANDLE eventStop = nullptr;

    // True while a request waits for a probe. Whoever clears it does so under the lock and also
    // closes requestDone and requestStop.
    bool requestRunning = false;
    // Stays open after the request has ended; the next start or closePort closes it. It is
    // therefore no sign that a request is running.
    win::HANDLE requestThread = nullptr;
    win::HANDLE requestDone = nullptr;
    win::HANDLE requestStop = nullptr;
    void* requestUser = nullptr;
    // Atomic because its setter and getter work without the lock. A running request keeps the
    // value it was started with.
    std::atomic<std::uint32_t> requestTimeoutS{kDefaultRequestTimeoutS};

    bool listenOne = false;
    std::uint32_t listenedId = 0;

    // The setters store these without the lock while the library's threads load them. A call site
    // loads the pointer once into a local, so a null stored meanwhile cannot slip in between the
    // test and the call.
    std::atomic<OnDongleConnected> onDongleConnected{nullptr};
    std::atomic<OnDongleDisconnected> onDongleDisconnected{nullptr};
    std::atomic<OnProbeConnected> onProbeConnected{nullptr};
    std::atomic<OnProbeConnectionTimeOut> onProbeConnectionTimeOut{nullptr};
    std::atomic<OnButton> onButton{nullptr};
    std::atomic<OnLowBattery> onLowBattery{nullptr};
    std::atomic<OnProbeNotificationToShutDown> onProbeNotificationToShutDown{nullptr};
    std::atomic<OnProbeShutDown> onProbeShutDown{nullptr};
    std::atomic<OnProbeWakeUp> onProbeWakeUp{nullptr};

    // Separate from apiLock, so that starting or stopping the log does not fail when another
    // thread is inside the API.
    std::mutex logLock;
    std::FILE* log = nullptr;
    std::uint64_t logStart = 0;
};

Library& lib()
{
    static Library* library = new Library;  // outlives every thread of the library
    return *library;
}

// Created at load, as the lock and the request time-out must be.
const bool g_loaded = (lib(), true);

// The lock, taken without waiting; re-entrant on its owner's thread.
class ApiLock {
public:
    // The zero wait turns contention into DE_Busy at the callers instead of blocking them. Every
    // user of the guard has to test it before touching the shared state.
    ApiLock() : _held(win::WaitForSingleObject(lib().apiLock, 0) == win::WAIT_OBJECT_0) {}
    // Gives back just what this guard took. The mutex counts nested takes, so the inner guard of
    // usePort, called from scanPorts, leaves the outer hold in place.
    ~ApiLock()
    {
        if (_held) win::ReleaseMutex(lib().apiLock);
    }
    ApiLock(const ApiLock&) = delete;
    ApiLock& operator=(const ApiLock&) = delete;
    explicit operator bool() const { return _held; }

private:
    bool _held;
};

// Translates the link's results for calls about one node. Codes without a counterpart of their own
// become DE_Failure.
ErrorCode mapped(int link)
{
    switch (link) {
        case kLinkOk:
            return DE_Success;
        case kUnknownNode:
            return DE_UnknownNode;
        case kNoAnswer:
            return DE_NoAnswer;
        default:
            return DE_Failure;
    }
}

// Lost, then open; DE_Success when both pass. Lock held.
ErrorCode lostOrClosed()
{
    // Loss comes first because portInUse is still true at that point; tested the other way round,
    // a lost dongle on an open port would still be reported as lost, but the callers rely on this
    // one order for both answers.
    if (lib().dongleLost) return DE_DongleLost;
    if (!lib().portInUse) return DE_NoPort;
    return DE_Success;
}

// Tells the functions that open or close the port that they were called from an event callback.
// The lock would not stop them, being re-entrant on that thread, and closePort would then wait for
// its own thread to end.
bool onEventThread()
{
    const win::DWORD id = lib().eventThreadId;
    return id != 0 && id == win::GetCurrentThreadId();
}

void logLine(const std::string& text)
{
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.logLock);
    if (!l.log) return;
    std::fputs(text.c_str(), l.log);
    // Flushed after each text, so the file is current even when the process ends abruptly.
    std::fflush(l.log);
}

bool logging()
{
    std::lock_guard<std::mutex> lock(lib().logLock);
    return lib().log != nullptr;
}

// Time since StartLog as seconds and milliseconds. The start is copied under logLock and the
// formatting is done outside it.
std::string logTime()
{
    std::uint64_t start;
    {
        std::lock_guard<std::mutex> lock(lib().logLock);
        start = lib().logStart;
    }
    const std::uint64_t ms = getTickCount() - start;
    char text[32];
    // The milliseconds are padded to three digits: 2045 ms gives "2.045", not "2.45".
    std::snprintf(text, sizeof text, "%u.%03u", unsigned(ms / 1000), unsigned(ms % 1000));
    return text;
}

std::string nodeLine(std::uint32_t id, const char* what)
{
    char text[64];
    std::snprintf(text, sizeof text, "ID= x%x: %s\n", id, what);
    return text;
}

// Bit i set means button i is down: bits = 5 (binary 101) gives down, up, down. Bits above the
// third are ignored.
ButtonsStatus statusOf(std::int32_t bits)
{
    ButtonsStatus s;
    for (int i = 0; i < 3; ++i) s.button[i] = (bits >> i) & 1 ? BS_Down : BS_Up;
    return s;
}

// Ends a running connection request without calling back. Lock held.
void endRequest()
{
    Library& l = lib();
    if (!l.requestRunning) return;
    // Wakes the request thread if it is still in its first, timed wait.
    win::ReleaseSemaphore(l.requestDone, 1);
    // Wakes it if the time has already run out and it is waiting for the lock, which the caller
    // holds here. Without this release the join below would never return.
    win::ReleaseSemaphore(l.requestStop, kStopRelease);
    // The semaphores may be closed only after the thread has ended, since it waits on its own
    // copies of these handles.
    win::WaitForSingleObject(l.requestThread, win::INFINITE);
    win::CloseHandle(l.requestDone);
    win::CloseHandle(l.requestStop);
    l.requestDone = l.requestStop = nullptr;
    l.requestRunning = false;
}

// A registering probe during a connection request. Lock held.
void onRegister(std::uint32_t id)
{
    Library& l = lib();
    if (!l.requestRunning) return;
    if (l.link.attach(id, l.dongleId) != kLinkOk) return;  // the request goes on
    // The request is fully ended before the callback runs, so the callback finds no request
    // running and may start the next one. The user pointer is taken out first for the same reason:
    // a new start would overwrite it.
    endRequest();
    void* user = l.requestUser;
    l.requestUser = nullptr;
    if (auto cb = l.onProbeConnected.load()) cb(id, user);
}

// Runs on the event thread with the lock held, and so do the callbacks it makes. They can call
// back into the API from this thread because the lock is re-entrant, while calls from other
// threads get DE_Busy until the callback returns.
void handleEvent(const LinkEvent& e)
{
    Library& l = lib();
    const bool log = logging();
    if (log)
        logLine("api_RxEventTask(), time= " + logTime() + ": evt= " + std::to_string(e.kind) +
                "\n");
    // The filter comes before everything else: an event from another probe reaches no callback,
    // does not change its sleep state and cannot complete a connection request.
    if (l.listenOne && e.address != l.listenedId) {
        if (log) logLine("...ignored!\n");
        return;
    }
    // Any event other than the shutdown itself shows that the probe is awake, so it becomes
    // reachable again for getNodeType and the probe checks.
    if (e.kind != kShutDown) l.link.setAsleep(e.address, false);
    auto note = [&](const char* what) {
        if (log) logLine(nodeLine(e.address, what));
    };
    auto button = [&](std::uint32_t value) {
        // In button events first is the button's index and second holds the state bits of all
        // three. An index outside 0 to 2 would write past the array, so the event is dropped.
        if (e.first < 0 || e.first > 2) return;
        ButtonsEvents events = {{BE_None, BE_None, BE_None}};
        events.button[e.first] = value;
        if (auto cb = l.onButton.load()) cb(e.address, events, statusOf(e.second));
    };
    switch (e.kind) {
        case kWakeUp: {
            note("Wake-Up");
            const ButtonsEvents none = {{BE_None, BE_None, BE_None}};
            // A wake-up carries the state bits in first, where the button events have the index.
            if (auto cb = l.onProbeWakeUp.load()) cb(e.address, none, statusOf(e.first));
            break;
        }
        case kShutDownSoon:
            note("Sleep1");
            if (auto cb = l.onProbeNotificationToShutDown.load()) cb(e.address);
            break;
        case kShutDown:
            note("Sleep2");
            // Marked asleep before the callback, so a probe call made inside it already gets
            // DE_UnknownNode.
            l.link.setAsleep(e.address, true);
            if (auto cb = l.onProbeShutDown.load()) cb(e.address);
            break;
        case kLowBattery:
            note("Low-Battery");
            // The callback takes one byte, so just the low eight bits of the value are passed on.
            if (auto cb = l.onLowBattery.load()) cb(e.address, static_cast<unsigned char>(e.first));
            break;
        case kRegister:
            note("Register");
            onRegister(e.address);
            break;
        case kButtonPressed:
            note("Button-Pressed");
            button(BE_Pressed);
            break;
        case kButtonReleased:
            note("Button-Released");
            button(BE_Released);
            break;
        case kButtonClicked:
            note("Button-Clicked");
            button(BE_Clicked);
            break;
        default:
            note("Undefined event");
            break;
    }
}

// Reads one event at a time and handles it under the lock. The read itself is done without the
// lock, so the API stays usable while the thread waits for the next event.
void eventLoop()
{
    Library& l = lib();
    for (;;) {
        LinkEvent e;
        const int r = l.link.nextEvent(e);
        // The stop semaphore stands first because the lowest signalled index wins: a stop takes
        // precedence over a free lock. closePort depends on this wait, since it holds the lock
        // while it joins the thread.
        const win::HANDLE waits[2] = {l.eventStop, l.apiLock};
        const win::DWORD got = win::WaitForMultipleObjects(2, waits, 0, win::INFINITE);
        // Index 1 means the lock is now owned, also when its earlier owner ended without releasing
        // it. Anything else is a stop or a failed wait, and the lock is not held then.
        if (got != win::WAIT_OBJECT_0 + 1 && got != win::WAIT_ABANDONED_0 + 1) return;
        // The read result is judged only after the wait. When closePort has closed the link, the
        // stop is seen first and the failed read is not reported as a lost dongle.
        if (r != kLinkOk) {
            if (auto cb = l.onDongleDisconnected.load()) cb(l.dongleId);
            l.dongleLost = true;
            win::ReleaseMutex(l.apiLock);
            return;
        }
        handleEvent(e);
        win::ReleaseMutex(l.apiLock);
    }
}

// Waits out the time of one connection request, then reports the time-out. The handles come as
// arguments because the fields may be reset while this thread waits without the lock.
void requestLoop(win::HANDLE done, win::HANDLE stop, std::uint32_t timeoutS)
{
    Library& l = lib();
    const win::HANDLE first[2] = {done, stop};
    // Keeps the product within 32 bits and the wait finite: 60 s gives 60000 ms, while 4294967 s
    // or more becomes the longest wait that is not INFINITE.
    const win::DWORD ms =
        timeoutS >= win::INFINITE / 1000 ? win::INFINITE - 1 : win::DWORD(timeoutS * 1000);
    // Anything but a time-out means that the request was ended elsewhere; endRequest then does the
    // clean-up, so nothing is touched here.
    if (win::WaitForMultipleObjects(2, first, 0, ms) != win::WAIT_TIMEOUT) return;
    // Taking the lock can lose a race against endRequest, whose caller holds it while joining this
    // thread. The stop semaphore, again first, lets the thread leave in that case.
    const win::HANDLE waits[2] = {stop, l.apiLock};
    const win::DWORD got = win::WaitForMultipleObjects(2, waits, 0, win::INFINITE);
    if (got != win::WAIT_OBJECT_0 + 1 && got != win::WAIT_ABANDONED_0 + 1) return;
    // From here the request counts as ended, before the callback runs, so the callback may start a
    // new one. The thread's own handle is left for the next start or for closePort.
    l.requestRunning = false;
    win::CloseHandle(l.requestDone);
    win::CloseHandle(l.requestStop);
    l.requestDone = l.requestStop = nullptr;
    void* user = l.requestUser;
    l.requestUser = nullptr;
    if (auto cb = l.onProbeConnectionTimeOut.load()) cb(user);
    win::ReleaseMutex(l.apiLock);
}

// The probe checks: a known, awake probe with the lock held, not lost, open.
// Returns the failure, else DE_Success (the caller's own lock is then
// taken by `lock`).
ErrorCode probeChecks(std::uint32_t id, ApiLock& lock)
{
    // getNodeType takes the lock a second time, which works because the mutex is re-entrant. A
    // sleeping probe comes back from it as DE_UnknownNode.
    NodeType type = NT_Dongle;
    const ErrorCode r = getNodeType(id, &type);
    if (r != DE_Success) return r;
    if (type == NT_Dongle) return DE_NotAProbe;
    // The caller's attempt may have failed and the one inside getNodeType succeeded a moment
    // later, once another thread let go. The caller would then go on without the lock, so its own
    // guard is tested too.
    if (!lock) return DE_Busy;
    return lostOrClosed();
}

// The twelve capabilities, after the probe checks.
ErrorCode capabilities(std::uint32_t id, std::uint32_t (&caps)[kCapabilityCount])
{
    // The lock is released on return. Callers that go on to use the link take it again and repeat
    // the state checks.
    ApiLock lock;
    const ErrorCode r = probeChecks(id, lock);
    if (r != DE_Success) return r;
    return mapped(lib().link.capabilities(id, caps));
}

ErrorCode getParameterOf(std::uint32_t id, unsigned index, std::int32_t& value)
{
    ApiLock lock;
    const ErrorCode r = probeChecks(id, lock);
    if (r != DE_Success) return r;
    return mapped(lib().link.getParameter(id, index, value));
}

ErrorCode setParameterOf(std::uint32_t id, unsigned index, std::uint32_t value)
{
    ApiLock lock;
    const ErrorCode r = probeChecks(id, lock);
    if (r != DE_Success) return r;
    return mapped(lib().link.setParameter(id, index, value));
}

ErrorCode getUnsignedParameter(std::uint32_t id, unsigned index, uint32_t* value)
{
    if (!value) return DE_Failure;
    std::int32_t v = 0;
    const ErrorCode r = getParameterOf(id, index, v);
    // The output is written only on success, so the caller's variable keeps its value after a
    // failure.
    if (r == DE_Success) *value = static_cast<std::uint32_t>(v);
    return r;
}

enum Range { kFrequencyRange, kIntensityRange, kDurationRange };

// Picks the pair of capability entries that bounds one buzz quantity.
void rangeOf(const std::uint32_t (&caps)[kCapabilityCount], Range range, std::uint32_t& min,
             std::uint32_t& max)
{
    switch (range) {
        case kFrequencyRange:
            min = caps[kMinFrequency];
            max = caps[kMaxFrequency];
            break;
        case kIntensityRange:
            min = caps[kMinIntensity];
            max = caps[kMaxIntensity];
            break;
        case kDurationRange:
            min = caps[kMinDuration];
            max = caps[kMaxDuration];
            break;
    }
}

bool within(const std::uint32_t (&caps)[kCapabilityCount], Range range, std::uint32_t value)
{
    std::uint32_t min = 0, max = 0;
    rangeOf(caps, range, min, max);
    // Both ends are included: with limits 100 and 200, the values 100 and 200 pass and 201 fails.
    return min <= value && value <= max;
}

bool buzzWithin(const std::uint32_t (&caps)[kCapabilityCount], const BuzzPrms& b)
{
    return within(caps, kDurationRange, b.duration) && within(caps, kFrequencyRange, b.frequency) &&
           within(caps, kIntensityRange, b.intensity);
}

// An out-of-range value is a successful answer with *valid false. An error code means that the
// probe could not be asked, and *valid is then left alone.
ErrorCode isValueValid(std::uint32_t id, Range range, unsigned short value, bool* valid)
{
    if (!valid) return DE_Failure;
    std::uint32_t caps[kCapabilityCount];
    const ErrorCode r = capabilities(id, caps);
    if (r == DE_Success) *valid = within(caps, range, value);
    return r;
}

ErrorCode rangeOfProbe(std::uint32_t id, Range range, unsigned short* min, unsigned short* max,
                       unsigned short* step)
{
    // All three outputs are required, and none is written unless the capabilities could be read.
    if (!min || !max || !step) return DE_Failure;
    std::uint32_t caps[kCapabilityCount];
    const ErrorCode r = capabilities(id, caps);
    if (r != DE_Success) return r;
    std::uint32_t lo = 0, hi = 0;
    rangeOf(caps, range, lo, hi);
    *min = static_cast<unsigned short>(lo);
    *max = static_cast<unsigned short>(hi);
    *step = 1;
    return DE_Success;
}

// Reads or writes memory in blocks of at most 12 bytes.
ErrorCode transferMemory(std::uint32_t id, std::uint32_t address, std::uint32_t size,
                         std::uint8_t* read, const std::uint8_t* written)
{
    // The limits are checked with the capabilities' own short lock; a second lock is then held
    // across all blocks, so no other thread's call comes between them.
    std::uint32_t caps[kCapabilityCount];
    ErrorCode r = capabilities(id, caps);
    if (r != DE_Success) return r;
    const std::uint64_t memory = caps[kMemorySize];
    // An address at or past the end is refused even when size is 0.
    if (address >= memory) return DE_AddressOutOfMemory;
    // The sum is formed in 64 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass as a
    // small range.
    if (std::uint64_t(address) + size > memory) return DE_RangeOutOfMemory;  // no wrap-around
    ApiLock lock;
    r = probeChecks(id, lock);
    if (r != DE_Success) return r;
    // A size of 30 goes out as 12, 12 and 6 bytes. A size of 0 sends nothing and succeeds.
    for (std::uint32_t done = 0; done < size;) {
        const std::uint32_t n = std::min(kBlockSize, size - done);
        const int linkResult = read ? lib().link.readMemory(id, address + done, read + done, n)
                                    : lib().link.writeMemory(id, address + done, written + done, n);
        // Stops at the first failing block. The blocks before it stay transferred, so the buffer
        // or the probe's memory may be partly changed.
        if (linkResult != kLinkOk) return mapped(linkResult);
        done += n;
    }
    return DE_Success;
}

}  // namespace

extern "C" {

unsigned int getLibVersion(void)
{
    return kLibVersion;
}

// Opens the link and starts the event thread. The lock is held to the end, so the new thread
// cannot handle an event before all fields are set.
ErrorCode usePort(const unsigned char* name)
{
    if (onEventThread()) return DE_Busy;
    ApiLock lock;
    if (!lock) return DE_Busy;
    // The stored name and the device path take names of at most 7 characters.
    if (!name) return DE_PortNotOpened;
    // The scan stops after eight characters, enough to recognise a name that is too long without
    // reading further into it.
    const std::size_t length = strnlen(reinterpret_cast<const char*>(name), kMaxPortName + 1);
    if (length == 0 || length > kMaxPortName) return DE_PortNotOpened;
    const std::string portName(reinterpret_cast<const char*>(name), length);
    Library& l = lib();
    // One port at a time: the old one is shut down before the new one is tried, so it stays closed
    // even if the new one cannot be opened.
    if (l.portInUse) closePort();
    bool wired = false;
    std::uint32_t id = 0;
    // The device prefix is what Windows needs for COM10 and above; it works for the lower numbers
    // as well. portName keeps the name without it.
    if (l.link.open("\\\\.\\" + portName, wired, id) != kLinkOk) return DE_PortNotOpened;
    std::memcpy(l.portName, portName.c_str(), length + 1);
    l.wired = wired;
    l.dongleId = id;
    l.dongleLost = false;
    // Set before the thread is created, because closePort, which cleans up after a failure below,
    // does nothing without it.
    l.portInUse = true;
    // Has to exist before the thread starts, since eventLoop reads it for its waits.
    l.eventStop = win::CreateSemaphore(0, kStopMaximum);
    win::DWORD threadId = 0;
    l.eventThread = win::CreateThread(
        [] {
            eventLoop();
            return win::DWORD(0);
        },
        &threadId);
    l.eventThreadId = threadId;
    if (!l.eventStop || !l.eventThread) {
        closePort();
        return DE_PortNotOpened;
    }
    return DE_Success;
}

// Takes everything down in a fixed order: link, event thread, connection request, then the fields.
// It also applies to a lost dongle, since just portInUse is asked for.
ErrorCode closePort(void)
{
    if (onEventThread()) return DE_Busy;
    ApiLock lock;
    if (!lock) return DE_Busy;
    Library& l = lib();
    if (!l.portInUse) return DE_NoPort;
    // Closed before the join, because the event thread reaches its stop test only after nextEvent
    // returns. The result is kept for the end, so a failing close does not cut the clean-up short.
    const int closed = l.link.close();
    if (l.eventStop) win::ReleaseSemaphore(l.eventStop, kStopRelease);
    if (l.eventThread) {
        // The lock stays held during this wait; the event thread gets out through the stop
        // semaphore instead of the lock.
        win::WaitForSingleObject(l.eventThread, win::INFINITE);
        win::CloseHandle(l.eventThread);
    }
    if (l.eventStop) win::CloseHandle(l.eventStop);
    // Cleared only after the join, since the thread reads eventStop from the library's fields.
    l.eventThread = l.eventStop = nullptr;
    l.eventThreadId = 0;
    // No time-out callback follows from a request ended this way. It also returns at once when
    // none is running, so the thread handle of an earlier request is closed separately below.
    endRequest();
    if (l.requestThread) win::CloseHandle(l.requestThread);
    l.requestThread = nullptr;
    l.requestUser = nullptr;
    std::memset(l.portName, 0, sizeof l.portName);
    l.wired = l.portInUse = l.dongleLost = false;
    l.dongleId = 0;
    return closed == kLinkOk ? DE_Success : DE_Failure;
}

// Opens each port in turn and keeps the result only if exactly one answers. The nested usePort and
// closePort calls take the lock again on this thread, so no other caller gets in during the scan.
ErrorCode scanPorts(void)
{
    if (onEventThread()) return DE_Busy;
    ApiLock lock;
    if (!lock) return DE_Busy;
    if (lib().portInUse) closePort();
    int found = 0, last = 0;
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        const std::string name = "COM" + std::to_string(n);
        // Any failure counts as "nothing usable here" and the scan goes on.
        if (usePort(reinterpret_cast<const unsigned char*>(name.c_str())) != DE_Success) continue;
        ++found;
        last = n;
        closePort();
    }
    if (found == 0) return DE_NoPortFound;
    // With several candidates none is chosen, and no port is left open.
    if (found > 1) return DE_SeveralPortsFound;
    const std::string name = "COM" + std::to_string(last);
    // The port was closed after its trial, so it is opened a second time here, and that can still
    // fail.
    return usePort(reinterpret_cast<const unsigned char*>(name.c_str()));
}

// Reports an open port even when its dongle has been lost.
ErrorCode isPortUsed(bool* used)
{
    if (!used) return DE_Failure;
    ApiLock lock;
    if (!lock) return DE_Busy;
    *used = lib().portInUse;
    return DE_Success;
}

ErrorCode getUsedPort(unsigned char* name)
{
    if (!name) return DE_Failure;
    ApiLock lock;
    if (!lock) return DE_Busy;
    if (!lib().portInUse) return DE_NoPort;
    // Copies the terminator too, so the caller's buffer needs room for up to eight bytes.
    std::memcpy(name, lib().portName, std::strlen(lib().portName) + 1);
    return DE_Success;
}

ErrorCode isDonglePlugged(void)
{
    return DE_NotAvailable;
}

ErrorCode getDongleId(uint32_t* id)
{
    if (!id) return DE_Failure;
    ApiLock lock;
    if (!lock) return DE_Busy;
    if (lib().dongleLost) return DE_DongleLost;
    // closePort clears wired, so a closed port falls through to DE_NoPort below.
    if (lib().wired) return DE_NotWired;
    if (!lib().portInUse) return DE_NoPort;
    *id = lib().dongleId;
    return DE_Success;
}

// Closes and reopens the same port. A lost dongle is no obstacle, so this is also a way back after
// a loss.
ErrorCode resetDongle(void)
{
    if (onEventThread()) return DE_Busy;
    ApiLock lock;
    if (!lock) return DE_Busy;
    if (!lib().portInUse) return DE_NoPort;
    if (lib().wired) return DE_NotWired;
    // A copy is needed because closePort wipes portName.
    const std::string name = lib().portName;
    const ErrorCode r = closePort();
    // Even when the close reports a failure the port has been given up, so the caller then has no
    // port open.
    if (r != DE_Success) return r;
    return usePort(reinterpret_cast<const unsigned char*>(name.c_str()));
}

ErrorCode isConnectionWireless(bool* wireless)
{
    if (!wireless) return DE_Failure;
    ApiLock lock;
    if (!lock) return DE_Busy;
    const ErrorCode r = lostOrClosed();
    if (r == DE_Success) *wireless = !lib().wired;
    return r;
}

ErrorCode getDongleHdwVer(uint32_t* version)
{
    if (!version) return DE_Failure;
    ApiLock lock;
    if (!lock) return DE_Busy;
    const ErrorCode r = lostOrClosed();
    if (r != DE_Success) return r;
    if (lib().wired) return DE_NotWired;
    std::uint32_t vr = 0, hv = 0;
    // Both answers are needed; the output stays untouched if either command fails.
    if (lib().link.radioCommand("VR", vr) != kLinkOk ||
        lib().link.radioCommand("HV", hv) != kLinkOk)
        return DE_Failure;
    *version = (hv << 16) | (vr & 0xFFFF);
    return DE_Success;
}

ErrorCode getDongleStats(DongleStats* stats)
{
    if (!stats) return DE_Failure;
    ApiLock lock;
    if (!lock) return DE_Busy;
    const ErrorCode r = lostOrClosed();
    if (r != DE_Success) return r;
    RadioCounters c;
    // Copied into the caller's structure only when the read succeeds, so a failure leaves its old
    // figures there.
    if (lib().link.takeRadioCounters(c) != kLinkOk) return DE_Failure;
    stats->transmissionsFailed = c.failed;
    stats->timeOuts = c.timeOuts;
    stats->packetsReceived = c.receivedPackets;
    stats->transmissionsAcknowledged = c.acknowledged;
    return DE_Success;
}

ErrorCode getAvailableNodesColl(uint32_t* ids, unsigned int capacity, uint32_t* count)
{
    if (!ids || !count) return DE_Failure;
    ApiLock lock;
    if (!lock) return DE_Busy;
    const ErrorCode r = lostOrClosed();
    if (r != DE_Success) return r;
    if (capacity == 0) return DE_TooManyNodes;  // no room even for the dongle: nothing asked
    // Filled apart from the caller's array, which therefore stays unchanged on failure. The
    // non-throwing allocation turns lack of memory into a result code, as the callers are C code.
    std::unique_ptr<std::uint32_t[]> found(new (std::nothrow) std::uint32_t[capacity]);
    if (!found) return DE_Failure;
    std::uint32_t n = 0;
    const int listed = lib().link.nodeList(found.get(), capacity, n);
    if (listed == kTooManyModules) return DE_TooManyNodes;
    if (listed != kLinkOk) return DE_Failure;
    // Copies the n ids that were found, not the whole capacity.
    std::memcpy(ids, found.get(), n * sizeof(std::uint32_t));
    *count = n;
    return DE_Success;
}

// Starts the time-out thread and returns at once. The outcome arrives later as onProbeConnected
// from the event thread or as onProbeConnectionTimeOut from the request thread, with `user` passed
// along.
ErrorCode startRequestProbeConnection(void* user)
{
    ApiLock lock;
    if (!lock) return DE_Busy;
    ErrorCode r = lostOrClosed();
    if (r != DE_Success) return r;
    Library& l = lib();
    if (l.wired) return DE_NotWired;
    if (l.requestRunning) return DE_RequestRunning;
    l.requestDone = win::CreateSemaphore(0, 1);
    l.requestStop = win::CreateSemaphore(0, kStopMaximum);
    // The handle of an earlier request's thread is still open here, since the end of a request
    // does not close it.
    if (l.requestThread) win::CloseHandle(l.requestThread);
    l.requestThread = nullptr;
    if (!l.requestDone || !l.requestStop) {
        if (l.requestDone) win::CloseHandle(l.requestDone);
        if (l.requestStop) win::CloseHandle(l.requestStop);
        l.requestDone = l.requestStop = nullptr;
        return DE_Failure;
    }
    l.requestUser = user;
    // Set before the thread exists. The lock is held throughout, so neither the time-out nor a
    // registering probe can act on the half-built request.
    l.requestRunning = true;
    // Copied so that the thread does not read the fields, which the end of the request sets to
    // null.
    const win::HANDLE done = l.requestDone, stop = l.requestStop;
    const std::uint32_t timeout = l.requestTimeoutS;
    l.requestThread = win::CreateThread([done, stop, timeout] {
        requestLoop(done, stop, timeout);
        return win::DWORD(0);
    });
    if (!l.requestThread) {
        // Undoes the start: with the flag left true, later starts would be refused and closePort
        // would wait for a thread that does not exist.
        l.requestRunning = false;
        win::CloseHandle(l.requestDone);
        win::CloseHandle(l.requestStop);
        l.requestDone = l.requestStop = nullptr;
        return DE_Failure;
    }
    return DE_Success;
}

ErrorCode isRequestingProbeConnection(bool* running)
{
    if (!running) return DE_Failure;
    ApiLock lock;
    if (!lock) return DE_Busy;
    const ErrorCode r = lostOrClosed();
    if (r != DE_Success) return r;
    if (lib().wired) return DE_NotWired;
    *running = lib().requestRunning;
    return DE_Success;
}

// Works without a port and without the lock. It takes effect at the next start.
ErrorCode setProbeConnectionRequestTimeout(uint32_t seconds)
{
    lib().requestTimeoutS = seconds;
    return DE_Success;
}

ErrorCode getProbeConnectionRequestTimeout(uint32_t* seconds)
{
    if (!seconds) return DE_Failure;
    *seconds = lib().requestTimeoutS;
    return DE_Success;
}

ErrorCode listenOnly(uint32_t id)
{
    NodeType type = NT_Dongle;
    ErrorCode r = getNodeType(id, &type);
    // An unknown id is accepted, so the filter can be set for a probe that is asleep or has not
    // appeared yet. A node known to be the dongle is refused.
    if (r != DE_Success && r != DE_UnknownNode) return r;
    if (r == DE_Success && type == NT_Dongle) return DE_NotAProbe;
    ApiLock lock;
    if (!lock) return DE_Busy;
    if ((r = lostOrClosed()) != DE_Success) return r;
    // The filter is not replaced silently; listenAll has to clear it first.
    if (lib().listenOne) return DE_ListeningToOne;
    lib().listenOne = true;
    lib().listenedId = id;
    return DE_Success;
}

ErrorCode listenAll(void)
{
    ApiLock lock;
    if (!lock) return DE_Busy;
    const ErrorCode r = lostOrClosed();
    if (r == DE_Success) lib().listenOne = false;
    return r;
}

ErrorCode isListeningAll(bool* all, uint32_t* id)
{
    if (!all || !id) return DE_Failure;
    ApiLock lock;
    if (!lock) return DE_Busy;
    const ErrorCode r = lostOrClosed();
    if (r != DE_Success) return r;
    *all = !lib().listenOne;
    // The id is written only when a filter is set, so it means nothing to the caller while *all is
    // true.
    if (lib().listenOne) *id = lib().listenedId;
    return DE_Success;
}

ErrorCode getNodeType(uint32_t id, NodeType* type)
{
    if (!type) return DE_Failure;
    ApiLock lock;
    if (!lock) return DE_Busy;
    const ErrorCode r = lostOrClosed();
    if (r != DE_Success) return r;
    NodeKind kind = kUnknownKind;
    bool asleep = false;
    // Asleep and unknown give the same answer. The probe checks build on this to keep calls away
    // from probes that cannot reply.
    if (lib().link.nodeState(id, kind, asleep) != kLinkOk || asleep) return DE_UnknownNode;
    if (kind == kDongleKind)
        *type = NT_Dongle;
    else if (kind == kProbeKind)
        *type = NT_Probe;
    else
        return DE_Failure;
    return DE_Success;
}

ErrorCode isNodeAvailable(uint32_t id, bool* available)
{
    if (!available) return DE_Failure;
    NodeType type = NT_Dongle;
    const ErrorCode r = getNodeType(id, &type);
    // An unknown or sleeping node is a valid answer here, so it becomes success with *available
    // false. Other failures are passed on with the output untouched.
    if (r == DE_Success || r == DE_UnknownNode) {
        *available = r == DE_Success;
        return DE_Success;
    }
    return r;
}

// If a block fails midway, the first part of the buffer has already been filled.
ErrorCode readMemory(uint32_t id, uint32_t address, uint32_t size, char* buffer)
{
    if (!buffer) return DE_Failure;
    return transferMemory(id, address, size, reinterpret_cast<std::uint8_t*>(buffer), nullptr);
}

ErrorCode writeMemory(uint32_t id, uint32_t address, uint32_t size, const char* data)
{
    if (!data) return DE_Failure;
    return transferMemory(id, address, size, nullptr, reinterpret_cast<const std::uint8_t*>(data));
}

ErrorCode getBatteryStatus(uint32_t id, unsigned short* status)
{
    if (!status) return DE_Failure;
    ApiLock lock;
    ErrorCode r = probeChecks(id, lock);
    if (r != DE_Success) return r;
    std::int32_t v = 0;
    if ((r = mapped(lib().link.batteryStatus(id, v))) == DE_Success)
        *status = static_cast<unsigned short>(v & 0xFFFF);
    return r;
}

ErrorCode getButtonStatus(uint32_t id, ButtonId button, ButtonStatus* status)
{
    if (!status) return DE_Failure;
    ApiLock lock;
    ErrorCode r = probeChecks(id, lock);
    if (r != DE_Success) return r;
    // The cast makes a negative id a large number, so one comparison rejects both sides. It also
    // keeps the shift below within range.
    if (static_cast<unsigned>(button) > 2) return DE_BadButtonId;
    std::int32_t bits = 0;
    if ((r = mapped(lib().link.buttonBits(id, bits))) == DE_Success)
        *status = (bits >> button) & 1 ? BS_Down : BS_Up;
    return r;
}

ErrorCode getButtonsStatus(uint32_t id, ButtonsStatus* status)
{
    if (!status) return DE_Failure;
    ApiLock lock;
    ErrorCode r = probeChecks(id, lock);
    if (r != DE_Success) return r;
    std::int32_t bits = 0;
    if ((r = mapped(lib().link.buttonBits(id, bits))) == DE_Success) *status = statusOf(bits);
    return r;
}

ErrorCode shutDown(uint32_t id)
{
    ApiLock lock;
    ErrorCode r = probeChecks(id, lock);
    if (r != DE_Success) return r;
    if (lib().wired) return DE_NotWired;
    // Marked asleep at once, without waiting for the probe's own shutdown event, so the next call
    // already sees it as unreachable.
    if ((r = mapped(lib().link.shutDown(id))) == DE_Success) lib().link.setAsleep(id, true);
    return r;
}

ErrorCode buzz(uint32_t id, BuzzPrms b)
{
    std::uint32_t caps[kCapabilityCount];
    ErrorCode r = capabilities(id, caps);
    if (r != DE_Success) return r;
    // The lock was free for a moment after the capabilities were read, so the port may have been
    // closed or the dongle lost; both are tested again.
    ApiLock lock;
    if (!lock) return DE_Busy;
    if ((r = lostOrClosed()) != DE_Success) return r;
    if (!buzzWithin(caps, b)) return DE_BuzzOutOfRange;
    return mapped(lib().link.buzz(id, b));
}

ErrorCode buzz_(uint32_t id, BuzzSequence* sequence)
{
    // An empty sequence may have a null array; one with buzzes may not.
    if (!sequence || (sequence->count > 0 && !sequence->buzzes)) return DE_Failure;
    std::uint32_t caps[kCapabilityCount];
    ErrorCode r = capabilities(id, caps);
    if (r != DE_Success) return r;
    if (sequence->count > ProbeLink::kMaxBuzzes) return DE_TooManyBuzzes;
    // All buzzes are checked before any is sent, so one bad entry refuses the whole sequence.
    for (std::uint32_t i = 0; i < sequence->count; ++i)
        if (!buzzWithin(caps, sequence->buzzes[i])) return DE_BuzzOutOfRange;
    ApiLock lock;
    if (!lock) return DE_Busy;
    if ((r = lostOrClosed()) != DE_Success) return r;
    return mapped(lib().link.buzzSequence(id, sequence->buzzes, sequence->count));
}

// Needs no capabilities, so a single lock covers both the checks and the command.
ErrorCode stopBuzz(uint32_t id)
{
    ApiLock lock;
    const ErrorCode r = probeChecks(id, lock);
    if (r != DE_Success) return r;
    return mapped(lib().link.stopBuzz(id));
}

ErrorCode isBuzzFrequencyValid(uint32_t id, unsigned short value, bool* valid)
{
    return isValueValid(id, kFrequencyRange, value, valid);
}

ErrorCode isBuzzIntensityValid(uint32_t id, unsigned short value, bool* valid)
{
    return isValueValid(id, kIntensityRange, value, valid);
}

ErrorCode isBuzzDurationValid(uint32_t id, unsigned short value, bool* valid)
{
    return isValueValid(id, kDurationRange, value, valid);
}

ErrorCode getBuzzFrequencyRange(uint32_t id, unsigned short* min, unsigned short* max,
                                unsigned short* step)
{
    return rangeOfProbe(id, kFrequencyRange, min, max, step);
}

ErrorCode getBuzzIntensityRange(uint32_t id, unsigned short* min, unsigned short* max,
                                unsigned short* step)
{
    return rangeOfProbe(id, kIntensityRange, min, max, step);
}

ErrorCode getBuzzDurationRange(uint32_t id, unsigned short* min, unsigned short* max,
                               unsigned short* step)
{
    return rangeOfProbe(id, kDurationRange, min, max, step);
}

ErrorCode isBuzzerEnabled(uint32_t id, bool* enabled)
{
    if (!enabled) return DE_Failure;
    std::int32_t v = 0;
    const ErrorCode r = getParameterOf(id, kBuzzerEnabled, v);
    // Any value other than 0 counts as enabled, although enableBuzzer writes just 1 or 0.
    if (r == DE_Success) *enabled = v != 0;
    return r;
}

ErrorCode enableBuzzer(uint32_t id, bool enabled)
{
    return setParameterOf(id, kBuzzerEnabled, enabled ? 1 : 0);
}

// Writes five parameters one after the other, each under its own lock. If one fails, those before
// it stay changed, and another thread's call can come in between.
ErrorCode setLowBatteryBuzzPrms(uint32_t id, unsigned char threshold, BuzzPrms* b,
                                unsigned short period)
{
    if (threshold > 100) return DE_BadThreshold;
    if (!b) return DE_Failure;
    const std::pair<unsigned, std::uint32_t> sets[] = {{kLowBatteryThreshold, threshold},
                                                       {kLowBatteryFrequency, b->frequency},
                                                       {kLowBatteryIntensity, b->intensity},
                                                       {kLowBatteryDuration, b->duration},
                                                       {kLowBatteryPeriod, period}};
    for (const auto& s : sets) {
        const ErrorCode r = setParameterOf(id, s.first, s.second);
        if (r != DE_Success) return r;
    }
    return DE_Success;
}

ErrorCode getLowBatteryBuzzPrms(uint32_t id, unsigned char* threshold, BuzzPrms* b,
                                unsigned short* period)
{
    if (!threshold || !b || !period) return DE_Failure;
    const unsigned order[] = {kLowBatteryThreshold, kLowBatteryFrequency, kLowBatteryIntensity,
                              kLowBatteryDuration, kLowBatteryPeriod};
    // Collected first and handed out only when all five reads have succeeded, so the caller never
    // gets a mixed set.
    std::int32_t v[5] = {};
    for (int i = 0; i < 5; ++i) {
        const ErrorCode r = getParameterOf(id, order[i], v[i]);
        if (r != DE_Success) return r;
    }
    *threshold = static_cast<unsigned char>(v[0]);
    b->frequency = static_cast<std::uint16_t>(v[1]);
    b->intensity = static_cast<std::uint16_t>(v[2]);
    b->duration = static_cast<std::uint16_t>(v[3]);
    *period = static_cast<unsigned short>(v[4]);
    return DE_Success;
}

ErrorCode setTimeToShutDown(uint32_t id, uint32_t value)
{
    return setParameterOf(id, kTimeToShutDown, value);
}

ErrorCode getTimeToShutDown(uint32_t id, uint32_t* value)
{
    return getUnsignedParameter(id, kTimeToShutDown, value);
}

ErrorCode setTimeFromNotificationToShutDown(uint32_t id, uint32_t value)
{
    return setParameterOf(id, kNotificationToShutDown, value);
}

ErrorCode getTimeFromNotificationToShutDown(uint32_t id, uint32_t* value)
{
    return getUnsignedParameter(id, kNotificationToShutDown, value);
}

ErrorCode setClickDelay(uint32_t id, uint32_t value)
{
    return setParameterOf(id, kClickDelay, value);
}

ErrorCode getClickDelay(uint32_t id, uint32_t* value)
{
    return getUnsignedParameter(id, kClickDelay, value);
}

ErrorCode setProbeId(uint32_t id, uint32_t newId)
{
    return setParameterOf(id, kProbeIdParameter, newId);
}

// The link delivers both versions in one request; the flag picks which of them is returned.
static ErrorCode probeVersion(uint32_t id, uint32_t* version, bool firmware)
{
    if (!version) return DE_Failure;
    ApiLock lock;
    ErrorCode r = probeChecks(id, lock);
    if (r != DE_Success) return r;
    std::int32_t hardware = 0, fw = 0;
    if ((r = mapped(lib().link.versions(id, hardware, fw))) == DE_Success)
        *version = static_cast<std::uint32_t>(firmware ? fw : hardware);
    return r;
}

ErrorCode getProbeFmwVer(uint32_t id, uint32_t* version)
{
    return probeVersion(id, version, true);
}

ErrorCode getProbeHdwVer(uint32_t id, uint32_t* version)
{
    return probeVersion(id, version, false);
}

ErrorCode getProbeStats(uint32_t id, ProbeStats* stats)
{
    if (!stats) return DE_Failure;
    NodeType type = NT_Dongle;
    ErrorCode r = getNodeType(id, &type);
    // An unknown node passes, so counters can also be read for a probe that is asleep. Whether the
    // link has any for this id is decided by nodeCounters below.
    if (r != DE_Success && r != DE_UnknownNode) return r;
    if (r == DE_Success && type == NT_Dongle) return DE_NotAProbe;
    ApiLock lock;
    if (!lock) return DE_Busy;
    if ((r = lostOrClosed()) != DE_Success) return r;
    NodeCounters c;
    if (lib().link.nodeCounters(id, c, true) != kLinkOk) return DE_UnknownNode;
    stats->unknownEvents = c.unknownEvents;
    stats->illegalMessages = c.illegalMessages;
    stats->checksumErrors = c.checksumErrors;
    stats->badlyFormedMessages = c.badlyFormed;
    stats->unexpectedAnswers = c.unexpectedAnswers;
    stats->answerTimeOuts = c.answerTimeOuts;
    stats->messagesReceived = c.messagesReceived;
    stats->messagesSent = c.messagesSent;
    return DE_Success;
}

// This setter and the ones after it may be called at any time, with or without a port, since they
// take no lock. Null removes a callback; one already loaded by a library thread may still run
// once.
void setCB_onDongleConnected(OnDongleConnected cb)
{
    lib().onDongleConnected = cb;
}

void setCB_onDongleDisconnected(OnDongleDisconnected cb)
{
    lib().onDongleDisconnected = cb;
}

void setCB_onProbeConnected(OnProbeConnected cb)
{
    lib().onProbeConnected = cb;
}

// Called from the request thread, not the event thread, so the callback may close or reopen the
// port.
void setCB_onProbeConnectionTimeOut(OnProbeConnectionTimeOut cb)
{
    lib().onProbeConnectionTimeOut = cb;
}

void setCB_onButton(OnButton cb)
{
    lib().onButton = cb;
}

void setCB_onLowBattery(OnLowBattery cb)
{
    lib().onLowBattery = cb;
}

void setCB_onProbeNotificationToShutDown(OnProbeNotificationToShutDown cb)
{
    lib().onProbeNotificationToShutDown = cb;
}

void setCB_onProbeShutDown(OnProbeShutDown cb)
{
    lib().onProbeShutDown = cb;
}

void setCB_onProbeWakeUp(OnProbeWakeUp cb)
{
    lib().onProbeWakeUp = cb;
}

int StartLog(const char* path)
{
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.logLock);
    // A running log is kept as it is, and this is tested before the path, so -1 wins over -2.
    if (l.log) return -1;
    if (!path) return -2;
    // Mode "w" empties an existing file.
    std::FILE* f = std::fopen(path, "w");
    if (!f) return -2;
    l.log = f;
    l.logStart = getTickCount();
    return 0;
}

int StopLog(void)
{
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.logLock);
    if (!l.log) return -1;
    std::fclose(l.log);
    // Nulled under the same lock that logLine takes, so no later line can reach the closed file.
    l.log = nullptr;
    return 0;
}

}  // extern "C"
