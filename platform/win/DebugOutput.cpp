/*
 * Passes debugger text to one process-wide reader, which is called and replaced under the same
 * lock. Replacing it therefore waits for a running call to end, and DebugOutputCapture relies on
 * this when it frees its state.
 */
#include "platform/win/DebugOutput.h"

#include <memory>
#include <mutex>

#include "platform/win/CodePage.h"

namespace {

std::mutex& readerLock()
{
    static std::mutex lock;
    return lock;
}

win::DebugOutputReader& reader()
{
    static win::DebugOutputReader r;
    return r;
}

void write(const std::string& text)
{
    // Held during the call and not recursive, so a reader must neither write debug output nor
    // install a reader.
    std::lock_guard<std::mutex> hold(readerLock());
    if (reader()) reader()(text);
}

}  // namespace

namespace win {

void OutputDebugStringA(LPCSTR text)
{
    if (text) write(text);
}

void OutputDebugStringW(const wchar_t* text)
{
    if (text) write(wideToCodePage(text, CodePage::Western1252));
}

void setDebugOutputReader(DebugOutputReader r)
{
    std::lock_guard<std::mutex> hold(readerLock());
    reader() = std::move(r);
}

struct DebugOutputCapture::State {
    mutable std::mutex lock;
    std::string text;
};

DebugOutputCapture::DebugOutputCapture() : _state(new State)
{
    State* s = _state;
    setDebugOutputReader([s](const std::string& text) {
        std::lock_guard<std::mutex> hold(s->lock);
        s->text += text;
    });
}

DebugOutputCapture::~DebugOutputCapture()
{
    // Must come before the delete: the installed lambda holds a raw pointer to the state.
    setDebugOutputReader({});
    delete _state;
}

std::string DebugOutputCapture::text() const
{
    std::lock_guard<std::mutex> hold(_state->lock);
    return _state->text;
}

}  // namespace win
