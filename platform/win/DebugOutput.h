#pragma once

#include <functional>
#include <string>

#include "platform/win/WinTypes.h"

namespace win {

// The debugger output. Text goes to the reader that is installed (tests
// install one); without a reader it is dropped, as without a debugger.
void OutputDebugStringA(LPCSTR text);
// Wide text is written in code page 1252 ('?' for what it cannot encode).
void OutputDebugStringW(const wchar_t* text);

// Receives every text written, as bytes, on the writing thread. An empty
// function removes the reader. Readers are called under a lock.
using DebugOutputReader = std::function<void(const std::string& text)>;
void setDebugOutputReader(DebugOutputReader reader);

// A reader for tests: collects everything written while it lives.
class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::string text() const;

private:
    struct State;
    State* _state;
};

}  // namespace win
