#include "platform/camsim/FrameRing.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace camsim {

namespace {

// The end-to-end benchmark's trace (TRACKER_PAIR_TRACE, read once), on
// CLOCK_MONOTONIC and CLOCK_THREAD_CPUTIME_ID (ns): a line
// "ring <ring> <ns> <thread CPU> <thread's heap allocations>" when a frame
// reaches a ring, written by the thread that delivers it (the clock's), and
// "render <ring> <CPU>" for each frame rendered at its lock. The heap count
// is that of the allocation counter the benchmark preloads (0 without it).
int openRingTrace()
{
    const char* path = std::getenv("TRACKER_PAIR_TRACE");
    if (!path || !*path) return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

const int g_ringTrace = openRingTrace();

using Counter = unsigned long (*)();
const Counter g_threadAllocations =
    g_ringTrace >= 0
        ? reinterpret_cast<Counter>(::dlsym(RTLD_DEFAULT, "tracker_thread_heap_allocations"))
        : nullptr;

long long clockNs(clockid_t id)
{
    timespec t{};
    ::clock_gettime(id, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void traceLine(const char* line, int n)
{
    if (n > 0) (void)!::write(g_ringTrace, line, static_cast<std::size_t>(n));
}

void traceDelivery(const void* ring)
{
    char line[120];
    traceLine(line, std::snprintf(line, sizeof line, "ring %p %lld %lld %lld\n", ring,
                                  clockNs(CLOCK_MONOTONIC), clockNs(CLOCK_THREAD_CPUTIME_ID),
                                  g_threadAllocations ? static_cast<long long>(g_threadAllocations())
                                                      : 0LL));
}

void traceRender(const void* ring, long long cpu)
{
    char line[80];
    traceLine(line, std::snprintf(line, sizeof line, "render %p %lld\n", ring, cpu));
}

}  // namespace

FrameRing::FrameRing(std::uint32_t buffers, std::uint32_t width, std::uint32_t height,
                     std::uint32_t bytesPerPixel)
    : _slots(buffers), _rowBytes(width * bytesPerPixel), _rows(height), _columns(width)
{
}

Status FrameRing::deliver(Frame frame)
{
    {
        std::lock_guard<std::mutex> lock(_m);
        if (_closed) return *_closed;
        const std::uint32_t n = size();
        std::uint32_t chosen = n;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t k = (_next + i) % n;
            if (_slots[k].state != SlotState::Locked) {
                chosen = k;
                break;
            }
        }
        if (chosen == n) {
            ++_dropped;
            return Status::Busy;
        }
        Slot& slot = _slots[chosen];
        // Zeroed, so that its pages are in memory before the host sees the
        // frame, as a driver's buffers are; a frame's worth is one huge page
        // where the kernel gives it, as a driver's large DMA buffers.
        if (!slot.pixels.data()) {
            const std::size_t bytes = std::size_t(_rowBytes) * _rows;
            slot.pixels = PixelBlock(bytes);
            if (bytes) std::memset(slot.pixels.data(), 0, bytes);
        }
        slot.frame = std::move(frame);
        slot.frame.context.deliveredAt = timekeep::Clock::instance().now();
        if (g_ringTrace >= 0) traceDelivery(this);
        slot.state = SlotState::Filled;
        slot.sequence = ++_sequence;
        _next = (chosen + 1) % n;
        ++_delivered;
    }
    _cv.notify_all();
    return Status::Ok;
}

Status FrameRing::lockLatest(std::optional<timekeep::Duration> timeout, LockedFrame& out)
{
    std::unique_lock<std::mutex> lock(_m);
    auto ready = [&] {
        if (_closed) return true;
        for (const Slot& s : _slots)
            if (s.state == SlotState::Filled) return true;
        return false;
    };
    if (timeout) {
        timekeep::Clock& clock = timekeep::Clock::instance();
        if (!clock.waitUntil(lock, _cv, clock.now() + *timeout, ready)) return Status::Timeout;
    } else {
        _cv.wait(lock, ready);
    }
    if (_closed) return *_closed;
    Slot* newest = nullptr;
    for (Slot& s : _slots)
        if (s.state == SlotState::Filled && (!newest || s.sequence > newest->sequence)) newest = &s;
    for (Slot& s : _slots)
        if (s.state == SlotState::Filled && &s != newest) s.state = SlotState::Free;  // skipped
    newest->state = SlotState::Locked;
    out.pixels = newest->pixels.data();
    out.rows = _rows;
    out.columns = _columns;
    out.rowBytes = _rowBytes;
    out.bufferIndex = static_cast<std::uint32_t>(newest - _slots.data());
    out.context = newest->frame.context;
    // The buffer is the host's until unlocked: render it outside the lock.
    const Frame frame = newest->frame;
    lock.unlock();
    const long long cpu = g_ringTrace >= 0 ? clockNs(CLOCK_THREAD_CPUTIME_ID) : 0;
    renderFrame(frame, out.pixels, out.rowBytes);
    if (g_ringTrace >= 0) traceRender(this, clockNs(CLOCK_THREAD_CPUTIME_ID) - cpu);
    return Status::Ok;
}

Status FrameRing::unlock(std::uint32_t index)
{
    std::lock_guard<std::mutex> lock(_m);
    if (index >= size()) return Status::InvalidArgument;
    if (_slots[index].state == SlotState::Locked) _slots[index].state = SlotState::Free;
    return Status::Ok;
}

void FrameRing::unlockAll()
{
    std::lock_guard<std::mutex> lock(_m);
    for (Slot& s : _slots)
        if (s.state == SlotState::Locked) s.state = SlotState::Free;
}

void FrameRing::close(Status reason)
{
    {
        std::lock_guard<std::mutex> lock(_m);
        if (!_closed) _closed = reason;
    }
    _cv.notify_all();
}

void FrameRing::reopen()
{
    std::lock_guard<std::mutex> lock(_m);
    _closed.reset();
    for (Slot& s : _slots) s.state = SlotState::Free;
}

std::uint64_t FrameRing::delivered() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _delivered;
}

std::uint64_t FrameRing::dropped() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _dropped;
}

std::uint32_t FrameRing::lockedCount() const
{
    std::lock_guard<std::mutex> lock(_m);
    std::uint32_t n = 0;
    for (const Slot& s : _slots) n += s.state == SlotState::Locked;
    return n;
}

void renderFrame(const Frame& frame, std::uint8_t* pixels, std::size_t rowBytes)
{
    if (frame.source) frame.source->render(frame.context, pixels, rowBytes);
    // The words run on over the rows, which lie without gaps.
    const std::size_t imageBytes = rowBytes * frame.context.height;
    for (std::size_t i = 0; i < frame.infoWords.size() && 4 * i + 4 <= imageBytes; ++i) {
        const std::uint32_t w = frame.infoWords[i];
        const std::uint8_t bytes[4] = {std::uint8_t(w >> 24), std::uint8_t(w >> 16),
                                       std::uint8_t(w >> 8), std::uint8_t(w)};
        std::memcpy(pixels + 4 * i, bytes, 4);
    }
}

}  // namespace camsim
