/*
 * Stores finished frames by window in one map behind a mutex, shared by writers and readers on any
 * thread. A writer can take a buffer from spareFrame, fill it without the lock and pass it to
 * storeFrame, which makes it the newest and turns the previous one into the spare. Readers get the
 * newest through windowFrame as const.
 */
#include "platform/gl/WindowFrame.h"

#include <map>
#include <mutex>

#include "platform/gl/GlPrivate.h"
#include "platform/gl/WindowHost.h"
#include "platform/win/Window.h"

namespace wingl {

namespace {

// Per window the newest frame and the one before it, reused for the next
// copy once no reader holds it.
struct StoredFrames {
    std::shared_ptr<Frame> newest;
    std::shared_ptr<Frame> spare;
};

struct FrameStore {
    std::mutex m;
    std::map<win::HWND, StoredFrames> windows;
};

FrameStore& frameStore()
{
    static FrameStore* store = new FrameStore;  // used until exit
    return *store;
}

}  // namespace

std::uint32_t Frame::pixel(int x, int y) const
{
    // The coordinates must lie inside the frame. In a frame 16 wide, x = 3, y = 2 starts at byte
    // (2 * 16 + 3) * 4 = 140.
    const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::shared_ptr<const Frame> windowFrame(win::HWND hwnd)
{
    FrameStore& s = frameStore();
    std::lock_guard<std::mutex> lock(s.m);
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end()) return nullptr;
    if (!win::IsWindow(hwnd)) {
        s.windows.erase(it);
        return nullptr;
    }
    return it->second.newest;
}

namespace detail {

std::shared_ptr<Frame> spareFrame(win::HWND hwnd)
{
    FrameStore& s = frameStore();
    std::lock_guard<std::mutex> lock(s.m);
    auto it = s.windows.find(hwnd);
    // A count of 1 means the store alone holds the spare. Readers are handed only the newest
    // frame, so no new holder can appear and the pixels may be overwritten.
    if (it != s.windows.end() && it->second.spare && it->second.spare.use_count() == 1)
        return std::move(it->second.spare);
    return std::make_shared<Frame>();
}

void storeFrame(win::HWND hwnd, std::shared_ptr<Frame> frame)
{
    FrameStore& s = frameStore();
    {
        std::lock_guard<std::mutex> lock(s.m);
        for (auto it = s.windows.begin(); it != s.windows.end();) {
            if (it->first != hwnd && !win::IsWindow(it->first))
                it = s.windows.erase(it);
            else
                ++it;
        }
        StoredFrames& w = s.windows[hwnd];
        w.spare = std::move(w.newest);
        w.newest = std::move(frame);
    }
    // Called after the lock is released, so the host may call windowFrame from here without
    // deadlock.
    if (WindowHost* host = windowHost()) host->frameStored(hwnd);
}

}  // namespace detail

}  // namespace wingl
