#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/camsim/FrameSource.h"
#include "platform/camsim/Status.h"
#include "platform/pixops/PixelBlock.h"
#include "platform/timekeep/Clock.h"

namespace camsim {

// The frame information words of an exposure, at most one of each kind a
// camera embeds, held in place: a frame copies without an allocation.
class InfoWords {
public:
    static constexpr std::size_t kMost = 5;
    InfoWords() = default;
    InfoWords(std::initializer_list<std::uint32_t> words)
    {
        for (const std::uint32_t w : words) push_back(w);
    }
    // Words past the fifth are not kept.
    void push_back(std::uint32_t w)
    {
        if (_size < kMost) _words[_size++] = w;
    }
    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    std::uint32_t operator[](std::size_t i) const { return _words[i]; }
    const std::uint32_t* begin() const { return _words; }
    const std::uint32_t* end() const { return _words + _size; }

private:
    std::uint32_t _words[kMost] = {};
    std::size_t _size = 0;
};

// One exposure on its way to the host.
struct Frame {
    FrameContext context;
    std::shared_ptr<const FrameSource> source;  // renders the pixels when the frame is locked
    InfoWords infoWords;                        // frame information, big-endian at the image start
};

// A frame handed to the host: its pixels stay valid and untouched until the
// buffer is unlocked.
struct LockedFrame {
    std::uint8_t* pixels = nullptr;
    std::uint32_t rows = 0, columns = 0, rowBytes = 0;
    std::uint32_t bufferIndex = 0;
    FrameContext context;
};

// The host's ring of frame buffers of one stream. Each arriving frame goes
// into the next buffer in ring order that is not locked (overwriting a frame
// that was never locked); when every buffer is locked it is dropped.
// lockLatest locks the newest frame not yet handed out, skipping older ones.
// Pixels are rendered when a frame is locked. Thread-safe: the camera
// delivers from clock events while a host thread locks and unlocks.
class FrameRing {
public:
    FrameRing(std::uint32_t buffers, std::uint32_t width, std::uint32_t height,
              std::uint32_t bytesPerPixel);
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;

    std::uint32_t size() const { return static_cast<std::uint32_t>(_slots.size()); }
    std::uint32_t rows() const { return _rows; }
    std::uint32_t columns() const { return _columns; }
    std::uint32_t rowBytes() const { return _rowBytes; }

    // Ok; Busy when the frame was dropped (every buffer locked); the closing
    // reason once the ring is closed.
    Status deliver(Frame frame);
    // Waits at most `timeout` on the process clock (no limit when empty) for a
    // frame; Timeout after it, or the reason the ring was closed.
    Status lockLatest(std::optional<timekeep::Duration> timeout, LockedFrame& out);
    // An index that is not locked is left as it is; InvalidArgument past the end.
    Status unlock(std::uint32_t index);
    void unlockAll();
    // Ends the stream: waiting and later locks answer `reason`; locked buffers
    // keep their pixels.
    void close(Status reason);
    // Serves a new stream: open again, every buffer free, counts kept.
    void reopen();

    std::uint64_t delivered() const;
    std::uint64_t dropped() const;
    std::uint32_t lockedCount() const;

private:
    enum class SlotState { Free, Filled, Locked };
    struct Slot {
        SlotState state = SlotState::Free;
        std::uint64_t sequence = 0;
        Frame frame;
        PixelBlock pixels;  // allocated (zero, huge pages) on first use
    };

    mutable std::mutex _m;
    std::condition_variable _cv;
    std::vector<Slot> _slots;
    std::uint32_t _rowBytes, _rows, _columns;
    std::uint32_t _next = 0;  // where ring order goes on
    std::uint64_t _sequence = 0;
    std::uint64_t _delivered = 0, _dropped = 0;
    std::optional<Status> _closed;
};

// Renders `frame` into `pixels` and writes its frame information over the
// first bytes, big-endian (as far as the image holds them).
void renderFrame(const Frame& frame, std::uint8_t* pixels, std::size_t rowBytes);

}  // namespace camsim
