// Loki's threading header does not compile cleanly with this compiler (its
// atomic helpers return values from void functions): this file alone is built
// leniently.
#define LOKI_CLASS_LEVEL_THREADING
#include <loki/Singleton.h>
#include <loki/Threads.h>

#include "platform/mishap/Console.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "serial/SerialComManager.h"

CSerialComManager& CSerialComManager::getInstance()
{
    return Loki::SingletonHolder<CSerialComManager>::Instance();
}

void CSerialComManager::KillReceptionHandler()
{
    Loki::ClassLevelLockable<CSerialComManager>::Lock classLock;
    if (!_thread) return;
    _stop = true;
    win::SetEvent(_stopEvent);
    // No thread is ever terminated: the stop event ends every wait of the loop.
    if (!_threadEnded) {
        win::DWORD result = win::WaitForSingleObject(_thread, 1000);
        if (result == win::WAIT_TIMEOUT) result = win::WaitForSingleObject(_thread, win::INFINITE);
        if (result != win::WAIT_OBJECT_0 && _debug) writeConsole(stdOutputConsole(), "Can't killed acquisition thread\n", 0, 7);
    }
    win::CloseHandle(_thread);
    win::ResetEvent(_stopEvent);
    _stop = false;
    _threadEnded = false;
    _thread = nullptr;
}

