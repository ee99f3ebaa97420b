#pragma once

// Helpers the serial manager's sources share: console text and the 1000 ms
// mutex guard. Not part of the library's interface.

#include <string>

#include "platform/mishap/Console.h"
#include "platform/win/Sync.h"
#include "serial/SerialComManager.h"

namespace serialcom {

constexpr win::DWORD kLockMs = 1000;

inline void console(const std::string& text, unsigned short attribute = 7)
{
    writeConsole(stdOutputConsole(), text.c_str(), static_cast<unsigned long>(text.size()),
                 attribute);
}

// Holds a mutex of the manager taken through WaitHandle.
class Held {
public:
    Held(CSerialComManager& m, win::HANDLE mutex) : _mutex(mutex), _ok(m.WaitHandle(mutex, kLockMs))
    {
    }
    ~Held()
    {
        if (_ok) win::ReleaseMutex(_mutex);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    explicit operator bool() const { return _ok; }

private:
    win::HANDLE _mutex;
    bool _ok;
};

}  // namespace serialcom
