#pragma once
// The hidden windows of the camera server: their class is registered once per
// process, by the first window made of it.
#include "cameras/CamfeedError.h"
#include "platform/win/LastError.h"
#include "platform/win/Window.h"

namespace camfeed_detail {

// Registers `name` with `proc` unless it is registered already. A failing
// look-up other than "no such class" raises CamfeedFatalError for `source`
// and `line`.
inline void registerWindowClass(const char* name, win::WNDPROC proc, const char* source, int line)
{
    win::WNDCLASS cls;
    if (win::GetClassInfo(nullptr, name, &cls)) return;
    const win::DWORD err = win::GetLastError();
    if (err != win::ERROR_CLASS_DOES_NOT_EXIST)
        throw CamfeedFatalError(line, source, win::FormatMessage(err), nullptr, 50000);
    win::WNDCLASS reg;
    reg.style = 0;
    reg.lpfnWndProc = proc;
    reg.lpszClassName = name;
    win::RegisterClass(&reg);
}

// The same for a class of another library: a failing look-up other than "no
// such class" calls fail(error), which raises that library's error.
template <class Fail>
void registerWindowClassOr(const char* name, win::WNDPROC proc, Fail fail)
{
    win::WNDCLASS cls;
    if (win::GetClassInfo(nullptr, name, &cls)) return;
    const win::DWORD err = win::GetLastError();
    if (err != win::ERROR_CLASS_DOES_NOT_EXIST) fail(err);
    win::WNDCLASS reg;
    reg.style = 0;
    reg.lpfnWndProc = proc;
    reg.lpszClassName = name;
    win::RegisterClass(&reg);
}

}  // namespace camfeed_detail
