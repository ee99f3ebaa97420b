#include "clients/scriptbridge/MessagePump.h"

#include "platform/win/Window.h"

namespace {

bool isInput(win::UINT m)
{
    return (m >= 0x200 && m <= 0x209) || (m >= 0x100 && m <= 0x108) || m == 0x20;
}

}  // namespace

bool PumpOneMessage(bool discardInput, win::MSG* quit)
{
    if (quit) quit->message = 0;
    win::MSG msg;
    if (!win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) return false;
    if (discardInput && isInput(msg.message)) return true;
    if (msg.message == win::WM_QUIT) {
        if (quit)
            *quit = msg;
        else
            win::PostQuitMessage(static_cast<int>(msg.wParam));
        return true;
    }
    win::DispatchMessage(&msg);
    return true;
}

win::DWORD WaitWithMessagePump(win::DWORD count, const win::HANDLE* handles, win::DWORD timeoutMs,
                               bool discardInput, win::MSG* quit)
{
    const bool forever = timeoutMs == win::INFINITE;
    const win::DWORD start = win::GetTickCount();
    // Unsigned differences stay right across the wrap of the tick count.
    auto remaining = [&]() -> win::DWORD {
        if (forever) return win::INFINITE;
        const win::DWORD elapsed = win::GetTickCount() - start;
        return elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
    };
    // A quit taken for a caller without quit out is posted again when the
    // wait ends: posted at once, it would be taken again at once, and the
    // wait would spin until its deadline.
    struct HeldQuit {
        win::MSG msg;
        ~HeldQuit()
        {
            if (msg.message == win::WM_QUIT) win::PostQuitMessage(static_cast<int>(msg.wParam));
        }
    } held;
    for (;;) {
        if (count > 0) {
            const win::DWORD r = win::WaitForMultipleObjects(count, handles, 0, 0);
            if (r != win::WAIT_TIMEOUT) return r;
        }
        if (!forever && remaining() == 0) return win::WAIT_TIMEOUT;
        win::MSG taken;
        if (PumpOneMessage(discardInput, &taken)) {
            if (taken.message == win::WM_QUIT) {
                if (quit) {
                    *quit = taken;
                    return count;
                }
                held.msg = taken;
            }
            continue;
        }
        const win::DWORD left = remaining();
        if (!forever && left == 0) return win::WAIT_TIMEOUT;
        const win::DWORD r =
            win::MsgWaitForMultipleObjects(count, handles, 0, left, win::QS_ALLINPUT);
        if (r == win::WAIT_OBJECT_0 + count) continue;
        return r;
    }
}
