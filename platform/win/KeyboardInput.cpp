#include "platform/win/KeyboardInput.h"

#include <mutex>
#include <utility>

namespace win {

namespace {

struct SinkSlot {
    std::mutex mutex;
    KeyboardInputSink sink;
};

SinkSlot& slot()
{
    static SinkSlot s;
    return s;
}

}  // namespace

KeyboardInputSink setKeyboardInputSink(KeyboardInputSink sink)
{
    std::lock_guard<std::mutex> lock(slot().mutex);
    std::swap(slot().sink, sink);
    return sink;
}

void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, DWORD_PTR /*extraInfo*/)
{
    KeyboardInputSink sink;
    {
        std::lock_guard<std::mutex> lock(slot().mutex);
        sink = slot().sink;
    }
    if (sink) sink(virtualKey, scanCode, flags);
}

}  // namespace win
