/*
 * Runs the client core around one dedicated thread, which creates the TCP client, its coders and a
 * hidden window. Host threads ask for a connection; server events change state under one recursive
 * mutex and reach the host as window messages that deliverCallback turns into calls. A connection
 * passes through connect, onConnection, isIdentified and the first notifyTipList, and ends through
 * onDisconnected and stopped. Starting or stopping the TCP client and calling the host are done
 * after a method has released its own lock. The thread ends when a closed connection is not
 * reopened.
 */
#include "clients/measurelink/core/MetroOmbrelClient.h"

#include <boost/filesystem/path.hpp>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <log4cplus/consoleappender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <new>
#include <thread>

#include "clients/measurelink/core/DetectToMetroUCB.h"
#include "clients/measurelink/core/IMetSettings.h"
#include "clients/measurelink/core/MeasureLinkLogger.h"
#include "clients/measurelink/core/MetroOwadClientCB.h"
#include "clients/measurelink/core/OAToMetroUCB.h"
#include "clients/measurelink/core/ProbeToMetroUCB.h"
#include "clients/measurelink/core/StatusToMetroUCB.h"
#include "clients/measurelink/core/TipDBToMetroUCB.h"
#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/doortalk/UforOADoorCoder.h"
#include "comm/doortalk/UforProbeDoorCoder.h"
#include "comm/doortalk/UforStatusDoorCoder.h"
#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "comm/netlink/OwadClient.h"
#include "platform/mishap/Utf8Text.h"
#include "platform/win/LastError.h"
#include "platform/win/Module.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"
#include "platform/win/Winsock.h"
#include "support/admin/FileTools.h"

using win::BOOL;
using win::DWORD;
using win::HANDLE;
using win::HINSTANCE;
using win::HWND;
using win::LONG_PTR;
using win::UINT;

namespace {

// Used to look up, register, create and unregister the window class, so the four places must
// agree.
const char* const s_className = "OmbrelMetroClient_WndClass";
const char* const s_version = "1.1.0";

using Lock = std::lock_guard<std::recursive_mutex>;

// The instance set by setInstance, if any.
std::atomic<MetroOmbrelClient*> s_instance{nullptr};
// Separate from the handle, because an empty handle is a valid setting and differs from none
// having been set.
std::atomic<bool> s_moduleSet{false};
std::atomic<HINSTANCE> s_module{nullptr};
// Timer of the client window: the identification's deadline.
constexpr win::UINT_PTR s_identifyTimer = 1;

// "1.1.0", cut after its third number.
std::string versionText()
{
    std::string text = s_version;
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        pos = text.find('.', pos);
        if (pos == std::string::npos) return text;
        if (i == 2) return text.substr(0, pos);
        ++pos;
    }
    return text;
}

// Brings messages of the hidden window back to the core whose address is in the window's user
// data. That value is zero before the thread has set it and after stopThread gave up on the
// thread; a message then does not reach a core.
win::LRESULT callbackWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                win::LPARAM lParam)
{
    if (msg == MetroOmbrelClient::callbackMessage()) {
        auto* client =
            reinterpret_cast<MetroOmbrelClient*>(win::GetWindowLongPtr(hwnd, win::GWL_USERDATA));
        if (client) {
            client->deliverCallback(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        }
    }
    if (msg == win::WM_TIMER && wParam == s_identifyTimer) {
        // A window timer repeats until it is killed; the deadline must fire once.
        win::KillTimer(hwnd, s_identifyTimer);
        auto* client =
            reinterpret_cast<MetroOmbrelClient*>(win::GetWindowLongPtr(hwnd, win::GWL_USERDATA));
        if (client) client->onIdentifyTimeout();
        return 0;
    }
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

// Keeps the library that carries this code loaded while a client thread
// runs: a per-thread object with a destructor holds its library until the
// thread ends, so an unload then leaves the library in place and nothing
// waits for the thread under the loader's lock.
struct LibraryPin {
    // Written out on purpose: an implicit destructor would be trivial, and no end-of-thread action
    // would be registered for the object.
    ~LibraryPin() {}
};

void pinLibrary()
{
    // Created when a thread first passes here, so the call has to be made on the thread that needs
    // the library.
    static thread_local LibraryPin pin;
    (void)pin;
}

// A level word, or false.
bool levelOfWord(const std::string& word, log4cplus::LogLevel& level)
{
    // The numbers are log4cplus's own level values. Words are compared with their case, and an
    // unknown one leaves `level` as it was, which setupLogger relies on to keep the previous
    // level.
    static const struct {
        const char* word;
        log4cplus::LogLevel level;
    } words[] = {{"TRACE", 0},     {"DEBUG", 10000}, {"INFO", 20000}, {"WARN", 30000},
                 {"ERROR", 40000}, {"FATAL", 50000}, {"OFF", 60000}};
    for (const auto& w : words) {
        if (word == w.word) {
            level = w.level;
            return true;
        }
    }
    return false;
}

}  // namespace

UINT MetroOmbrelClient::callbackMessage()
{
    // The system gives the same number for the same string each time; the static keeps it after
    // the first call.
    static const UINT message = win::RegisterWindowMessage("OMBRELMETROCALLBACKSTRING");
    return message;
}

MetroOmbrelClient* MetroOmbrelClient::getInstance()
{
    // An instance given to setInstance has priority over the one made here.
    if (MetroOmbrelClient* set = s_instance.load()) return set;
    // Made at the first call that finds no set instance. A failed allocation gives null, which the
    // static then keeps.
    static MetroOmbrelClient* instance = new (std::nothrow) MetroOmbrelClient();
    return instance;
}

void MetroOmbrelClient::setInstance(MetroOmbrelClient* instance)
{
    // Stores the pointer without taking ownership; null brings getInstance back to its own
    // instance.
    s_instance.store(instance);
}

void MetroOmbrelClient::setModuleInstance(HINSTANCE module)
{
    // The handle goes first, so that a reader who sees the flag set also sees the handle.
    s_module.store(module);
    s_moduleSet.store(true);
}

bool MetroOmbrelClient::sameTipName(const std::string& a, const std::string& b)
{
    // Names of different length differ at once, which also makes the indexing of `b` below valid.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Example: "tip a" equals "TIP A", while an accented letter equals only the same byte.
        char x = a[i], y = b[i];
        // Windows-1252 text: ASCII letters only, as the C library's default locale.
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

HINSTANCE MetroOmbrelClient::moduleInstance()
{
    // With nothing set, the handle of the running program is used.
    return s_moduleSet.load() ? s_module.load() : win::GetModuleHandle(nullptr);
}

MetroOmbrelClient::MetroOmbrelClient() : _pAbandoned(std::make_shared<ThreadLeft>())
{
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    // A host that has configured the root logger keeps its configuration untouched.
    if (root.getAllAppenders().empty()) {
        // The basic configuration, kept off the host's standard output (its
        // data may go there): warnings and errors on standard error; the rest
        // goes to the library's log file only.
        log4cplus::SharedAppenderPtr console(new log4cplus::ConsoleAppender(true, true));
        console->setName("MeasureLinkConsole");
        console->setLayout(mishap::utf8Layout());
        // The threshold holds back lower records on this appender only; the root level below still
        // lets them through to others.
        console->setThreshold(log4cplus::WARN_LOG_LEVEL);
        root.addAppender(console);
        root.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
    }
    const std::string version = versionText();
    // Must come before setupLogger, which builds its paths from these settings.
    _pSettings.reset(new IMetSettings(version));
    setupLogger(false);
    // Once the log file is there, so that it names the version.
    g_measureLinkLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, "MeasureLink version " + version);
}

MetroOmbrelClient::~MetroOmbrelClient()
{
    // Clears the shared pointer only if it still names this object; another instance set meanwhile
    // stays.
    MetroOmbrelClient* self = this;
    s_instance.compare_exchange_strong(self, nullptr);
    // A thread left behind keeps its own TCP client, and with it the coders.
    stopThread();
    // Taken after stopThread has returned: the client thread needs this lock to leave its loop,
    // and holding it during the wait would block that.
    Lock lock(_critSection);
    _tipList.clear();
    _trigPoses.clear();
    _rfTargets.clear();
    _pProbeCoder.reset();
    _pTipDBCoder.reset();
    _pDetectorCoder.reset();
    _pOACoder.reset();
    _pStatusCoder.reset();
    _pClient.reset();
    _pSettings.reset();
}

bool MetroOmbrelClient::startThread()
{
    // Makes sure that a client thread is in its loop. One still running is kept, one that is
    // leaving is waited for and replaced, and otherwise a new one is made. False when the old
    // thread does not end in time or the new one cannot be created.
    HANDLE leaving = nullptr;
    {
        Lock lock(_critSection);
        if (_hThread && !_bThreadLeft) {
            if (_bThreadEnding) {
                // Its end message was posted but not taken yet: it stays.
                ++_nKeepThread;
                // The count makes the loop drop one end message, and clearing the mark lets a
                // later close post another. Close, start, close: the first message is dropped as
                // the count goes from 1 to 0, the second ends the thread.
                _bThreadEnding = false;
            }
            return true;
        }
        leaving = _hThread;
    }
    if (leaving) {
        // A thread that left its loop ends soon: a new one follows it.
        if (win::WaitForSingleObject(leaving, THREAD_END_MS) == win::WAIT_TIMEOUT) {
            LOG4CPLUS_ERROR(g_measureLinkLogger,
                            "startThread: the last client thread does not end");
            return false;
        }
    }
    Lock lock(_critSection);
    // The lock was free during the wait, so another host thread may have replaced the handle
    // already; only the one waited for is closed.
    if (_hThread && _hThread == leaving) {
        win::CloseHandle(_hThread);
        _hThread = nullptr;
    }
    if (_hThread) return true;  // made meanwhile by another host thread
    // Reset before the thread exists, since the new thread sets the leaving mark itself. The lock
    // is held until the handle and the id are stored.
    _bThreadEnding = _bThreadLeft = false;
    _nKeepThread = 0;
    _hThread = win::CreateThread([this]() { return clientThreadProc(); }, &_threadId);
    if (!_hThread) {
        LOG4CPLUS_ERROR(g_measureLinkLogger,
                        "startThread: " << win::FormatMessage(win::GetLastError()));
        return false;
    }
    win::SetThreadPriority(_hThread, win::THREAD_PRIORITY_HIGHEST);
    return true;
}

bool MetroOmbrelClient::stopThread(DWORD limitMs)
{
    // Asks the client thread to end and waits up to `limitMs`. True when there was no thread or it
    // has ended; false when it was left behind or is the calling thread.
    HANDLE thread;
    DWORD id;
    {
        Lock lock(_critSection);
        thread = _hThread;
        id = _threadId;
        if (!thread) return true;
        // Stops endThreadWhenClosed from posting a second end message.
        _bThreadEnding = true;
        // Without this, a count left by startThread would make the loop drop the end message sent
        // below.
        _nKeepThread = 0;
    }
    // A thread waiting for its own handle would only run into the limit.
    if (id == win::GetCurrentThreadId()) {
        LOG4CPLUS_ERROR(g_measureLinkLogger, "the client thread cannot wait for its own end");
        return false;
    }
    // The thread ends through its end message only; a slow end is logged.
    win::PostThreadMessage(id, END_MESSAGE, 0, 0);
    // Waits without the lock, as the thread must take it to mark itself as leaving and clean up.
    const DWORD result = win::WaitForSingleObject(thread, limitMs);
    if (result != win::WAIT_OBJECT_0) {
        LOG4CPLUS_ERROR(g_measureLinkLogger, "Could not finish MetroOmbrelClient _hThread : "
                                                 << result << " after " << limitMs
                                                 << " ms: left to end on its own");
        // The thread leaves its loop without touching the core once it runs
        // again, and closes its handle itself (closing it here would wait).
        _pAbandoned->handle.store(thread);
        // Set after the handle is stored, because the thread closes that handle as soon as it sees
        // the flag.
        _pAbandoned->left.store(true);
        HWND window = getWindow();
        // Messages still arriving at the window then no longer lead to this object.
        if (window) win::SetWindowLongPtr(window, win::GWL_USERDATA, 0);
        Lock lock(_critSection);
        // Forgotten but not closed: the handle now belongs to the thread left behind.
        _hThread = nullptr;
        return false;
    }
    Lock lock(_critSection);
    if (_hThread == thread) {
        win::CloseHandle(thread);
        _hThread = nullptr;
    }
    return true;
}

void MetroOmbrelClient::endThreadWhenClosed()
{
    DWORD id;
    {
        Lock lock(_critSection);
        // The thread stays while a connection exists, is being made or is being stopped, and no
        // second end message is posted while one is on its way.
        if (_eConnectStatus != Idle || _bSocketOpen || !_hThread || _bThreadEnding || _bThreadLeft)
            return;
        // Set in the section that made the decision, so that startThread knows a message is to be
        // cancelled out.
        _bThreadEnding = true;
        id = _threadId;
    }
    LOG4CPLUS_DEBUG(g_measureLinkLogger, "connection closed: the client thread ends");
    // Posts without waiting, so it can also be called on the client thread itself, as happens from
    // stopped().
    win::PostThreadMessage(id, END_MESSAGE, 0, 0);
}

DWORD MetroOmbrelClient::clientThreadProc()
{
    // Comes first, so that the library is held before the thread does anything else in it.
    pinLibrary();
    // Every wait of this thread is its message loop's: it reads its TCP
    // client's socket itself, no receive thread between.
    win::watchSocketsOnThisThread();
    // The thread's own reference: it stays valid after the core is destroyed, when `this` may no
    // longer be used.
    const std::shared_ptr<ThreadLeft> abandoned = _pAbandoned;
    // Reads the levels again but adds no second log file.
    setupLogger(true);
    {
        Lock lock(_critSection);
        LOG4CPLUS_TRACE(g_measureLinkLogger, "begin thread MetroOmbrelClient ... ");
    }
    auto callback = boost::shared_ptr<MetroOwadClientCB>(new MetroOwadClientCB(this));
    boost::shared_ptr<ows::OwadClient> client;
    HWND window = nullptr;
    // Everything up to the last addCoder is one section. connect polls for the TCP client under
    // the same lock, so it sees one only when the window exists and all five coders are attached.
    try {
        // The TCP client's own windows may fail too: inside the guard.
        client.reset(new ows::OwadClient());
        Lock lock(_critSection);
        HINSTANCE instance = moduleInstance();
        win::WNDCLASSEX wc;
        // The class may still be registered by another core in the same module; then it is simply
        // reused.
        if (!win::GetClassInfoEx(instance, s_className, &wc)) {
            DWORD error = win::GetLastError();
            if (error != win::ERROR_CLASS_DOES_NOT_EXIST)
                MEASURELINK_THROW(win::FormatMessage(error));
            win::WNDCLASSEX reg;
            reg.style = 0;
            reg.lpfnWndProc = &callbackWindowProc;
            reg.cbWndExtra = 4;
            reg.hInstance = instance;
            reg.lpszClassName = s_className;
            // Another thread can register the class between the lookup and this call, so a class
            // that now exists is no error.
            if (!win::RegisterClassEx(&reg) &&
                win::GetLastError() != win::ERROR_CLASS_ALREADY_EXISTS)
                MEASURELINK_THROW(win::FormatMessage(win::GetLastError()));
        }
        // A disabled popup of zero size, never shown: it exists to receive messages and the timer.
        window = win::CreateWindowEx(0, s_className, "", win::WS_POPUP | win::WS_DISABLED, 0, 0,
                                     0, 0, nullptr, nullptr, instance, nullptr);
        if (!window) MEASURELINK_THROW(win::FormatMessage(win::GetLastError()));
        _hWnd = window;
        // From here on callbackWindowProc can find the core.
        win::SetWindowLongPtr(window, win::GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
        _pClient = client;
        // The TCP client reports connection events to this adapter, the coders report theirs to
        // the adapters set below.
        _pClient->setCallback(callback);
        _pStatusCoder.reset(new oisa::UforStatusDoorCoder());
        _pStatusCoder->setCallback(boost::shared_ptr<oisa::StatusToUCB>(new StatusToMetroUCB()));
        _pOACoder.reset(new oisa::UforOADoorCoder());
        _pOACoder->setCallback(boost::shared_ptr<oisa::OAToUCB>(new OAToMetroUCB()));
        _pDetectorCoder.reset(new oisa::UforDetectorDoorCoder());
        _pDetectorCoder->setCallback(
            boost::shared_ptr<oisa::DetectorToUCB>(new DetectToMetroUCB()));
        _pTipDBCoder.reset(new oisa::UforTipDBDoorCoder());
        _pTipDBCoder->setCallback(boost::shared_ptr<oisa::TipDBToUCB>(new TipDBToMetroUCB()));
        _pProbeCoder.reset(new oisa::UforProbeDoorCoder());
        _pProbeCoder->setCallback(boost::shared_ptr<oisa::ProbeToUCB>(new ProbeToMetroUCB()));
        _pClient->addCoder(_pStatusCoder, _pClient, -1);
        _pClient->addCoder(_pOACoder, _pClient, -1);
        _pClient->addCoder(_pDetectorCoder, _pClient, -1);
        _pClient->addCoder(_pTipDBCoder, _pClient, -1);
        _pClient->addCoder(_pProbeCoder, _pClient, -1);
    } catch (const Error&) {
        // Logged when raised; the thread ends with nothing of its own left.
        Lock lock(_critSection);
        // The section of the try block was released while unwinding, so it is taken again here.
        // The window is destroyed on the thread that created it.
        if (window) win::DestroyWindow(window);
        _hWnd = nullptr;
        _pClient.reset();
        // Tells startThread to wait for this thread and make another; the connect in progress
        // finds no TCP client and fails at its deadline.
        _bThreadLeft = true;
        return 0;
    }

    win::MSG msg;
    for (;;) {
        // Three outcomes despite the type: positive for a message, 0 for a quit message, -1 for an
        // error.
        BOOL got = win::GetMessage(&msg, nullptr, 0, 0);
        // Checked after each wait and before any member is used, since the core may have been
        // destroyed while the thread was blocked.
        if (abandoned->left.load()) {
            // The core is gone: nothing of it is touched, nothing reaches it.
            client->clearCB();
            // Through the local pointer, as `_pClient` belongs to the core that was given up.
            client->removeAllCoders();
            // stopThread left the handle open for this thread to close.
            win::CloseHandle(abandoned->handle.load());
            return 0;
        }
        // The thread is marked as leaving in the section that decides it: a
        // start seeing it still in its loop would keep it, and wait for a TCP
        // client that its end takes away.
        if (got == 0 || got == -1) {
            Lock lock(_critSection);
            _bThreadLeft = true;
            break;
        }
        if (msg.message == END_MESSAGE) {
            Lock lock(_critSection);
            if (_nKeepThread > 0) {
                // Each count stands for one end message that a later startThread has overruled.
                --_nKeepThread;  // a connection started after the close that posted it
                continue;
            }
            // Set in the same section as the test of the count, so a start comes either before it
            // and is counted, or after it and waits for this thread.
            _bThreadLeft = true;
            break;
        }
        win::DispatchMessage(&msg);
    }

    // Held through the whole clean-up, so other threads see either the complete set of objects or
    // no TCP client and window. Callbacks are removed first, which keeps late events from the
    // core.
    Lock lock(_critSection);
    _pProbeCoder->removeCB();
    _pTipDBCoder->removeCB();
    _pDetectorCoder->removeCB();
    _pStatusCoder->removeCB();
    _pOACoder->removeCB();
    _pClient->removeAllCoders();
    _pClient->clearCB();
    win::DestroyWindow(_hWnd);
    // With no window, notify drops its messages.
    _hWnd = nullptr;
    // The class names this library's window procedure, which an unload
    // takes away: the next thread registers it again.
    win::UnregisterClass(s_className, moduleInstance());
    // The TCP client's socket window belongs to this thread: it goes now.
    _pClient.reset();
    return 0;
}

void MetroOmbrelClient::setupLogger(bool inClientThread)
{
    // Called twice: by the constructor, which makes the log file and sets levels, and by the
    // client thread, which only sets the levels again. Both read them from "log/_level.log" below
    // the data path.
    const std::string levelPath = _pSettings->getFullPath(
        (boost::filesystem::path("log") / "_level.log").make_preferred().string());
    if (!inClientThread && _pSettings->_sDataPath.empty()) {
        // The log file would land in the host's working folder.
        LOG4CPLUS_WARN(g_measureLinkLogger, "No data path: the log file is skipped");
    } else if (!inClientThread) {
        const std::string logPath = _pSettings->getFullPath(
            (boost::filesystem::path("log") / "MeasureLink.log").make_preferred().string());
        try {
            // Each new core starts with an empty log file where the old one can be removed.
            if (admin::exist(logPath)) admin::eraseFile(logPath);
        } catch (const std::exception&) {
            // A log that cannot be removed is appended to.
        }
        // Rolls over at 10485760 bytes (10 MiB), keeps one backup and flushes after each record.
        log4cplus::SharedAppenderPtr appender(
            new log4cplus::RollingFileAppender(logPath, 10485760, 1, true));
        // The path serves as the appender's name, so a later core with the same path finds and
        // replaces it below instead of logging each record twice.
        appender->setName(logPath);
        log4cplus::helpers::Properties props;
        props.setProperty("DateFormat", "%m-%d-%y %H:%M:%S,%q");
        props.setProperty("Use_gmtime", "false");
        appender->setLayout(
            std::make_unique<mishap::Utf8Layout>(std::make_unique<log4cplus::TTCCLayout>(props)));
        if (g_measureLinkLogger.getAppender(logPath)) g_measureLinkLogger.removeAppender(logPath);
        g_measureLinkLogger.addAppender(appender);
    }

    log4cplus::Logger root = log4cplus::Logger::getRoot();
    // One level pass at a time with the host's setLogLevel; levels the host
    // already asked for stay, since the client thread may come here after
    // the host's call.
    Lock lock(_critSection);
    // A text shorter than four characters does not match either, so the levels are then read from
    // the file.
    if (inClientThread && _sLevel.compare(0, 4, "MLL_") == 0) return;
    std::ifstream in(levelPath);
    if (!in) {
        // Without a level file, the loggers existing at this moment are all set to WARN, not just
        // the root, since a logger's own level overrides the inherited one.
        root.setLogLevel(log4cplus::WARN_LOG_LEVEL);
        for (log4cplus::Logger& logger : log4cplus::Logger::getCurrentLoggers())
            logger.setLogLevel(log4cplus::WARN_LOG_LEVEL);
        return;
    }
    log4cplus::LogLevel level = log4cplus::WARN_LOG_LEVEL;
    std::string name;
    std::string word;
    bool first = true;
    // The first word is the general level, the others are "name#LEVEL". "INFO NetLink#DEBUG" sets
    // the root and MeasureLink to INFO and NetLink to DEBUG. With an unknown level word the level
    // in force so far is used.
    while (in >> word) {
        if (word.size() >= 60) continue;  // over-long words are skipped
        if (first) {
            first = false;
            levelOfWord(word, level);
            root.setLogLevel(level);
            g_measureLinkLogger.setLogLevel(level);
            continue;
        }
        const std::size_t hash = word.find('#');
        // A word without '#' keeps the last name and level and just applies them again; before the
        // first name it does nothing.
        if (hash != std::string::npos) {
            name = word.substr(0, hash);
            levelOfWord(word.substr(hash + 1), level);
        }
        // The test avoids creating a logger merely because the file names it.
        if (!name.empty() && log4cplus::Logger::exists(name))
            log4cplus::Logger::getInstance(name).setLogLevel(level);
    }
    // The file was empty or held nothing but over-long words.
    if (first) {
        root.setLogLevel(log4cplus::WARN_LOG_LEVEL);
        g_measureLinkLogger.setLogLevel(log4cplus::WARN_LOG_LEVEL);
    }
}

void MetroOmbrelClient::setLogLevel(const char* sLevel, const char* sModules)
{
    // Null is taken as empty text, so neither argument is required.
    const std::string levelText = sLevel ? sLevel : "";
    const std::string modules = sModules ? sModules : "";
    // Forced records are written whatever level is in force, even while it is being changed.
    auto info = [](const std::string& text) {
        g_measureLinkLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, text);
    };
    Lock lock(_critSection);
    // Kept even without the "MLL_" prefix. With it, the stored text also stops the client thread
    // from putting the file's levels back.
    _sLevel = levelText;
    info("setLogLevel _sLevel " + levelText + " sModules " + modules);
    if (levelText.compare(0, 4, "MLL_") != 0) return;
    const std::string rest = levelText.substr(4);
    info("setLogLevel sLevel " + rest);
    // Holds when no digits follow the prefix: "MLL_" alone gives 5 and so TRACE.
    int number = 5;
    {
        char* end = nullptr;
        long value = std::strtol(rest.c_str(), &end, 10);
        // Leading digits are enough: "MLL_3" gives INFO and "MLL_2x" gives 2, WARN. Numbers
        // outside 0 to 6, such as 9, switch logging off.
        if (end != rest.c_str()) number = static_cast<int>(value);
    }
    info("setLogLevel l " + std::to_string(number));
    log4cplus::LogLevel level;
    switch (number) {
        case 0: level = log4cplus::OFF_LOG_LEVEL; break;
        case 1: level = log4cplus::ERROR_LOG_LEVEL; break;
        case 2: level = log4cplus::WARN_LOG_LEVEL; break;
        case 3: level = log4cplus::INFO_LOG_LEVEL; break;
        case 4: level = log4cplus::DEBUG_LOG_LEVEL; break;
        case 5: level = log4cplus::TRACE_LOG_LEVEL; break;
        case 6:
            LOG4CPLUS_ERROR(g_measureLinkLogger, "could not read log level " << levelText);
            level = log4cplus::ERROR_LOG_LEVEL;
            break;
        default: level = log4cplus::OFF_LOG_LEVEL; break;
    }
    log4cplus::Logger::getRoot().setLogLevel(level);
    g_measureLinkLogger.setLogLevel(level);
    // A capital W anywhere in the text selects the NetLink logger; other letters have no effect
    // here.
    if (modules.find('W') != std::string::npos) {
        info("setLogLevel NetLink " + std::to_string(number));
        log4cplus::Logger::getInstance("NetLink").setLogLevel(level);
    }
    info("setLogLevel level " + std::to_string(number));
}

std::string MetroOmbrelClient::getLogLevelText() const
{
    Lock lock(_critSection);
    return _sLevel;
}

bool MetroOmbrelClient::setInterfaceMode(int mode)
{
    Lock lock(_critSection);
    // The mode is chosen once: after the first choice the same value succeeds again and a
    // different one gives false.
    if (_eInterfaceMode == NoMode || _eInterfaceMode == mode) {
        _eInterfaceMode = mode;
        return true;
    }
    return false;
}

int MetroOmbrelClient::getInterfaceMode() const
{
    Lock lock(_critSection);
    return _eInterfaceMode;
}

// Defines one setter per use. A callback is stored only in asynchronous mode and otherwise dropped
// without a word to the caller, so setInterfaceMode has to come first.
#define METRO_SETTER(name, field, type, text)                                      \
    void MetroOmbrelClient::name(type f)                                          \
    {                                                                             \
        Lock lock(_critSection);                                                  \
        LOG4CPLUS_TRACE(g_measureLinkLogger, text << _eInterfaceMode);             \
        if (_eInterfaceMode == Asynchronous) field = f;                           \
    }
METRO_SETTER(setCbkMeasure, _cbkMeasure, CbkMeasure, "setCbkMeasure ")
METRO_SETTER(setCbkPose, _cbkPose, CbkPose, "setCbkPose ")
METRO_SETTER(setCbkConnection, _cbkConnection, CbkConnection, "setCbkConnection ")
METRO_SETTER(setCbkStylusInfo, _cbkStylusInfo, CbkStylusInfo, "setCbkStylusInfo ")
METRO_SETTER(setCbkValidate, _cbkValidate, CbkButton, "setCbkValidate ")
METRO_SETTER(setCbkCancel, _cbkCancel, CbkButton, "setCbkCancel ")
METRO_SETTER(setCbkLValidate, _cbkLValidate, CbkButton, "setCbkLValidate ")
METRO_SETTER(setCbkLCancel, _cbkLCancel, CbkButton, "setCbkLCancel ")
METRO_SETTER(setCbkStyliiDB, _cbkStyliiDB, CbkStyliiDB, "setCbkStyliiDB")
METRO_SETTER(setCbkStatus, _cbkStatus, CbkStatus, "setCbkStatus")
METRO_SETTER(setCbkDetectSet, _cbkDetectSet, CbkDetectSet, "setCbkDetectSet")
METRO_SETTER(setCbkFrameRate, _cbkFrameRate, CbkFrameRate, "setCbkFrameRate")
METRO_SETTER(setCbkWCS, _cbkWCS, CbkWCS, "setCbkWCS")
#undef METRO_SETTER

void MetroOmbrelClient::setMetrologyId(const char* id)
{
    // Null becomes an empty name. It is read when a connection opens, so a change during a
    // connection counts from the next one.
    const std::string text = id ? id : "";
    LOG4CPLUS_TRACE(g_measureLinkLogger, "setMetrologyId " << text);
    Lock lock(_critSection);
    _sMetrologyId = text;
}

void MetroOmbrelClient::connect(bool on)
{
    // The decision is made and the state changed in one section; the action follows outside it,
    // where it may wait or call the TCP client.
    enum { Start, Stop, Inconsistent, Nothing, Closed } outcome;
    int mode;
    boost::shared_ptr<ows::OwadClient> stopClient;
    {
        Lock lock(_critSection);
        const int state = _eConnectStatus;
        if (on) {
            if (state == Stopping) {
                // Started once the stop is complete: never dropped.
                _bReopen = true;
                outcome = Nothing;
            } else if (!_bConnected && state != Identified && state != Connecting) {
                // Also the way out of a refused or failed attempt: neither state blocks a new
                // start.
                outcome = Start;
            } else if (state != Connecting) {
                outcome = Inconsistent;
            } else {
                outcome = Nothing;
            }
        } else {
            // A close withdraws a reopening asked for during the stop, so the host's last word
            // counts.
            _bReopen = false;
            if (state == Stopping) {
                outcome = Nothing;
            } else if (_bConnected || state == Connecting || _bSocketOpen) {
                // Also an attempt that is not identified yet. Stopping is set
                // in this section: the end of the connection may be handled
                // on the client thread right after it, and it must see it.
                outcome = Stop;
                // A failed identification told the host already.
                _bQuietStop = !_bConnected && state != Connecting;
                _eConnectStatus = Stopping;
                stopClient = _pClient;
                // With no TCP client there will be no end event to finish the stop, so it is
                // finished here.
                if (!stopClient) _eConnectStatus = Idle;
            } else if (state == Disconnected || state == RefusedCode1 || state == RefusedCode3 ||
                       state == RefusedOther) {
                outcome = Closed;  // ended already: closing is only the host's word
            } else {
                outcome = Inconsistent;
            }
        }
        mode = _eInterfaceMode;
    }
    LOG4CPLUS_INFO(g_measureLinkLogger, "connect " << on << " synch " << mode);
    if (outcome == Start) {
        std::string address;
        unsigned short port;
        unsigned connection;
        {
            Lock lock(_critSection);
            address = _pSettings->_sAddress;
            port = static_cast<unsigned short>(_pSettings->_nPort);
            // Set before startThread, so that endThreadWhenClosed finds a state other than Idle
            // and leaves the thread alone.
            _eConnectStatus = Connecting;
            _bSocketOpen = false;
            // A new number for each attempt; isEarlierConnection uses it to drop late events of
            // the one before.
            connection = ++_connection;
        }
        // The client thread makes the TCP client: bounded wait for it.
        const bool threadRuns = startThread();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
        // Polls every millisecond for up to 5000 ms. When the thread could not be started, the
        // loop is skipped and the attempt fails at once.
        while (threadRuns) {
            boost::shared_ptr<ows::OwadClient> client;
            {
                Lock lock(_critSection);
                client = _pClient;
            }
            if (client) {
                // Outside the section: the TCP client's window procedure holds
                // its own lock while it hands packets to the handlers, which take
                // the section.
                LOG4CPLUS_DEBUG(g_measureLinkLogger,
                                "start " << address << " " << port << " on " << client.get());
                client->start(address, port, connection);
                return;
            }
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        {
            Lock lock(_critSection);
            LOG4CPLUS_ERROR(g_measureLinkLogger, "connect: no TCP client after 5000 ms");
            // Leaves a state from which the host can simply call connect again.
            _eConnectStatus = Disconnected;
            _bConnected = false;
        }
        if (mode == Asynchronous) {
            HWND window = getWindow();
            if (window) win::PostMessage(window, callbackMessage(), 0, 0);
        }
    } else if (outcome == Stop) {
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "stop ");
        // The end is reported later as an event, which completes the stop in onConnection or
        // onDisconnected.
        if (stopClient)
            stopClient->stop();
        else
            endThreadWhenClosed();
    } else if (outcome == Closed) {
        {
            Lock lock(_critSection);
            // The connection had ended before, so only the state is cleared and the thread let go.
            _eConnectStatus = Idle;
        }
        endThreadWhenClosed();
    } else if (outcome == Inconsistent) {
        {
            Lock lock(_critSection);
            LOG4CPLUS_ERROR(g_measureLinkLogger, "Connect() inconsistency : put it "
                                                     << (on ? 1 : 0) << " while "
                                                     << (_bConnected ? 1 : 0));
            // Brings the state in line with the request: opening what is open counts as
            // identified, closing what is not open as idle.
            _eConnectStatus = on ? Identified : Idle;
        }
        if (!on) endThreadWhenClosed();
    }
}

int MetroOmbrelClient::getConnectStatus()
{
    Lock lock(_critSection);
    LOG4CPLUS_TRACE(g_measureLinkLogger, "getConnectStatus " << _eConnectStatus);
    return _eConnectStatus;
}

void MetroOmbrelClient::onConnection(bool ok)
{
    // Handles the result of an attempt and, with `ok` false on an open socket, its orderly end.
    // Success only starts the identification; the host hears of a connection when the tip list
    // arrives.
    std::string id, version;
    boost::shared_ptr<oisa::UforOADoorCoder> oa;
    boost::shared_ptr<ows::OwadClient> client;
    bool wasOpen, stopping;
    HWND window;
    int mode;
    {
        Lock lock(_critSection);
        LOG4CPLUS_INFO(g_measureLinkLogger, "onConnection " << ok << " id " << _sMetrologyId);
        // The number of the event decides, as the state may already belong to a newer attempt.
        if (isEarlierConnection()) {
            LOG4CPLUS_DEBUG(g_measureLinkLogger, "onConnection of an earlier connection: dropped");
            return;
        }
        mode = _eInterfaceMode;
        id = _sMetrologyId;
        version = _pSettings->getVersion();
        oa = _pOACoder;
        client = _pClient;
        // Read before it is set below, because a false result means a failed attempt or an ended
        // connection depending on this.
        wasOpen = _bSocketOpen;
        stopping = _eConnectStatus == Stopping;
        window = _hWnd;
        if (ok) _bSocketOpen = true;
    }
    if (!ok && wasOpen) {
        // The TCP client reports an orderly end of an open connection (the
        // host's stop, a peer that closes) this way, not as an abort.
        onDisconnected();
        return;
    }
    if (ok) {
        if (stopping) {
            // The host closed while the connection was being made.
            if (client) client->stop();
            return;
        }
        // Every name is sent, the empty one too: the server serves only
        // identified connections, and it refuses the names it does not know.
        // A polling host has its own deadline (openOmbrelConnectionS).
        if (window && mode == Asynchronous)
            win::SetTimer(window, s_identifyTimer, IDENTIFY_TIMEOUT_MS);
        // Answered through isIdentified, or by the timer set above if nothing comes.
        if (oa) oa->onIdentify(id, version);
        return;
    }
    {
        Lock lock(_critSection);
        // A start since the first look made the event an earlier one's.
        if (isEarlierConnection()) return;
        // A stop asked for by the host ends in Idle; a failure the host did not ask for stays
        // visible as Disconnected.
        _eConnectStatus = stopping ? Idle : Disconnected;
        _bConnected = false;
        mode = _eInterfaceMode;
        LOG4CPLUS_TRACE(g_measureLinkLogger, "  connection failed: state " << _eConnectStatus);
    }
    if (mode == Asynchronous && window) win::PostMessage(window, callbackMessage(), 0, 0);
    // Last and outside the section, since it may start the next connection.
    if (stopping) stopped();
}

void MetroOmbrelClient::isIdentified(bool ok, int code)
{
    LOG4CPLUS_TRACE(g_measureLinkLogger, "isIdentified " << ok);
    boost::shared_ptr<oisa::UforStatusDoorCoder> status;
    boost::shared_ptr<oisa::UforTipDBDoorCoder> tipDB;
    {
        Lock lock(_critSection);
        status = _pStatusCoder;
        tipDB = _pTipDBCoder;
    }
    // The status is requested even when the identification was refused.
    if (status) status->onGetStatus();
    if (ok) {
        // The answer, notifyTipList, is what makes the connection count as established.
        if (tipDB) tipDB->onListTipsCal();
        return;
    }
    int state;
    {
        Lock lock(_critSection);
        LOG4CPLUS_INFO(g_measureLinkLogger, "identification refused  " << code);
        // Codes 1 and 3 keep states of their own; every other code shares RefusedOther.
        state = code == 1 ? RefusedCode1 : code == 3 ? RefusedCode3 : RefusedOther;
    }
    abandonIdentification(state, "identification refused");
}

void MetroOmbrelClient::onIdentifyTimeout()
{
    {
        Lock lock(_critSection);
        // The timer is not killed on success, so it can fire late. It is ignored once connected,
        // after a refusal or stop, and while a newer attempt has no open socket yet.
        if (_bConnected || _eConnectStatus != Connecting || !_bSocketOpen) return;
        LOG4CPLUS_ERROR(g_measureLinkLogger,
                        "identification not completed within " << IDENTIFY_TIMEOUT_MS << " ms");
    }
    abandonIdentification(Disconnected, "identification not answered");
}

void MetroOmbrelClient::abandonIdentification(int state, const char* why)
{
    boost::shared_ptr<ows::OwadClient> client;
    int mode;
    {
        Lock lock(_critSection);
        // Only an attempt still under way; a host's stop goes on as it is.
        if (_bConnected || _eConnectStatus != Connecting) return;
        // Set before the stop: onDisconnected then sees neither Connecting nor a connection, keeps
        // this state and does not tell the host a second time.
        _eConnectStatus = state;
        client = _pClient;
        mode = _eInterfaceMode;
    }
    LOG4CPLUS_INFO(g_measureLinkLogger, why << ": the connection ends");
    if (client) client->stop();
    if (mode == Asynchronous) notify(ConnectionChannel, 0);
}

void MetroOmbrelClient::notifyTipList(const std::list<ProbeTipProperties>& tips)
{
    bool becameConnected = false;
    int mode;
    {
        Lock lock(_critSection);
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "TipList received");
        _tipList = tips;
        // The first list completes the connection; later ones only replace the tips.
        if (!_bConnected) {
            _bConnected = true;
            becameConnected = true;
        }
        mode = _eInterfaceMode;
        // In asynchronous mode deliverCallback makes this change instead, when it handles the
        // list's message.
        if (mode != Asynchronous && _eConnectStatus == Connecting) _eConnectStatus = Identified;
    }
    if (mode == Asynchronous) {
        // The host learns of the connection before it gets the list.
        if (becameConnected) notify(ConnectionChannel, 0);
        notify(StyliiDBChannel, 0);
    }
    std::string required;
    {
        Lock lock(_critSection);
        required = _sRequiredStylus;
    }
    // A stylus asked for earlier is selected again with each new list. Called outside the section,
    // with a copy of the name.
    if (!required.empty()) useStylus(required);
}

void MetroOmbrelClient::onDisconnected()
{
    int mode;
    bool tell, stopping;
    {
        Lock lock(_critSection);
        LOG4CPLUS_INFO(g_measureLinkLogger, "onDisconnected ");
        if (isEarlierConnection()) {
            LOG4CPLUS_DEBUG(g_measureLinkLogger, "the end of an earlier connection: dropped");
            return;
        }
        // The old state decides both flags below, so it is read before anything is changed.
        const int state = _eConnectStatus;
        // A failed identification told the host already and keeps its state.
        tell = _bConnected || state == Connecting || state == Identified ||
               (state == Stopping && !_bQuietStop);
        // A refused identification that then closes has tell false and keeps its refusal state; a
        // stop by the host ends in Idle.
        stopping = state == Stopping;
        _bConnected = false;
        _bSocketOpen = false;
        if (stopping) {
            _eConnectStatus = Idle;
            // The value of a refused request: notifyArmPosition then keeps no pose until a new
            // request is accepted.
            _eActionStatus = 1;
        } else if (tell) {
            _eConnectStatus = Disconnected;
        }
        // The stylus choice does not outlive the connection; it has to be made again on the next
        // one.
        _sActiveStylus.clear();
        _sRequiredStylus.clear();
        _bStylusAcknowledged = false;
        _bStylusRefused = false;
        mode = _eInterfaceMode;
    }
    // Comes before stopped(), which may already begin the next connection.
    if (mode == Asynchronous && tell) notify(ConnectionChannel, 0);
    if (stopping) stopped();
}

bool MetroOmbrelClient::isEarlierConnection() const
{
    // Called with the lock held. If attempt 4 has begun and the end of attempt 3 arrives, 3
    // differs from 4 and the event is dropped. Without a TCP client nothing counts as earlier.
    return _pClient && _pClient->eventConnection() != _connection;
}

void MetroOmbrelClient::stopped()
{
    bool reopen;
    {
        Lock lock(_critSection);
        // Read and cleared in one section, so one request to reopen gives one new start.
        reopen = _bReopen && _eConnectStatus == Idle;
        _bReopen = false;
    }
    if (reopen)
        connect(true);  // asked while the stop was under way
    else
        endThreadWhenClosed();
}

void MetroOmbrelClient::notify(int channel, int flag)
{
    // Brings a callback to the window's thread. On that thread the message is sent and the host
    // runs before this returns; from another thread it is posted and runs later. Callers release
    // the lock first.
    HWND window = getWindow();
    if (!window) return;
    if (win::GetWindowThreadProcessId(window) == win::GetCurrentThreadId())
        win::SendMessage(window, callbackMessage(), channel, flag);
    else
        win::PostMessage(window, callbackMessage(), channel, flag);
}

HWND MetroOmbrelClient::getWindow()
{
    Lock lock(_critSection);
    // Null while no client thread has its window.
    return _hWnd;
}

void MetroOmbrelClient::statusFlags(int probe, int sensor, int probeDetect, int cs, int tip,
                                    bool flags[5])
{
    // Example: probe 13, sensor 18, probe detection 1, cs 0 and tip 2 give true, true, true, true,
    // false. With sensor 17 instead, the last two change places.
    flags[0] = probe == 13 && tip == 2;
    flags[1] = sensor >= 17;
    flags[2] = probeDetect >= 1 && probeDetect <= 3 && cs >= 0 && cs <= 3;
    flags[3] = sensor == 18 || probeDetect == 3 || cs == 3;
    flags[4] = sensor == 17 || probeDetect == 2 || cs == 2;
}

void MetroOmbrelClient::deliverCallback(int channel, int flag)
{
    // The message names just the channel and a flag; the data is read here. Two quick events can
    // therefore both deliver the newer values. Each case copies what it needs and unlocks before
    // calling, so a host callback does not hold up other threads.
    std::unique_lock<std::recursive_mutex> lock(_critSection);
    // Done even when the host has set no callback for the list, so the state does not depend on
    // it.
    if (channel == StyliiDBChannel && _eConnectStatus == Connecting) _eConnectStatus = Identified;
    switch (channel) {
        case ConnectionChannel: {
            if (!_cbkConnection) return;
            auto f = _cbkConnection;
            bool connected = _bConnected;
            lock.unlock();
            LOG4CPLUS_TRACE(g_measureLinkLogger, "call _cbkConnection " << connected);
            f(connected);
            return;
        }
        case StylusChannel: {
            if (!_cbkStylusInfo) return;
            auto f = _cbkStylusInfo;
            std::string name = _sActiveStylus;
            double diameter = _fActiveDiameter;
            lock.unlock();
            f(name.c_str(), diameter);
            return;
        }
        case ValidateChannel:
        case CancelChannel: {
            CbkButton shortPress = channel == ValidateChannel ? _cbkValidate : _cbkCancel;
            CbkButton longPress = channel == ValidateChannel ? _cbkLValidate : _cbkLCancel;
            // The short callback is the condition for both: a long press reaches the host only
            // when the short one is set too.
            if (!shortPress) return;
            lock.unlock();
            if (flag != 0) {
                if (longPress) longPress();
            } else {
                shortPress();
            }
            return;
        }
        case StyliiDBChannel: {
            if (!_cbkStyliiDB) return;
            auto f = _cbkStyliiDB;
            // Copies, so that the host runs outside the lock.
            std::vector<std::string> names;
            std::vector<double> diameters;
            for (const ProbeTipProperties& tip : _tipList) {
                names.push_back(tip.name);
                diameters.push_back(tip.diameter);
            }
            lock.unlock();
            std::vector<const char*> pointers;
            // The pointers lead into `names`, which is complete by now and must not grow; they are
            // valid during the call only.
            for (const std::string& n : names) pointers.push_back(n.c_str());
            f(static_cast<int>(names.size()), pointers.empty() ? nullptr : pointers.data(),
              diameters.empty() ? nullptr : diameters.data());
            return;
        }
        case MeasureChannel: {
            if (!_cbkMeasure) return;
            auto f = _cbkMeasure;
            double position[3], direction[3];
            std::copy(_measurePosition, _measurePosition + 3, position);
            std::copy(_measureDirection, _measureDirection + 3, direction);
            int mode = _probeMode;
            lock.unlock();
            f(position, direction, mode);
            return;
        }
        case PoseChannel: {
            if (!_cbkPose) return;
            auto f = _cbkPose;
            std::string name = _sRfName;
            double time = _fRfTime;
            double matrix[16];
            std::copy(_rfPose, _rfPose + 16, matrix);
            int mode = _probeMode;
            // The count passed below is this copy's size, and an empty list is passed as a null
            // pointer.
            std::vector<std::uint32_t> targets(_rfTargets.begin(), _rfTargets.end());
            lock.unlock();
            f(name.c_str(), time, matrix, static_cast<int>(targets.size()),
              targets.empty() ? nullptr : targets.data(), mode);
            return;
        }
        case StatusChannel: {
            if (!_cbkStatus) return;
            auto f = _cbkStatus;
            // The five values are copied together so that the flags are worked out from one
            // consistent set.
            const int probe = _probeStatus, sensor = _sensorStatus, detect = _probeDetectStatus,
                      cs = _csStatus, tip = _tipStatus;
            lock.unlock();
            LOG4CPLUS_INFO(g_measureLinkLogger, " Status Sensor ");
            LOG4CPLUS_INFO(g_measureLinkLogger, "     Probe        " << probe);
            LOG4CPLUS_INFO(g_measureLinkLogger, "     Sensor       " << sensor);
            LOG4CPLUS_INFO(g_measureLinkLogger, "     Probe Detect " << detect);
            LOG4CPLUS_INFO(g_measureLinkLogger, "     Ref Detect   " << cs);
            LOG4CPLUS_INFO(g_measureLinkLogger, "     Tip          " << tip);
            bool flags[5];
            statusFlags(probe, sensor, detect, cs, tip, flags);
            f(flags[0], flags[1], flags[2], flags[3], flags[4]);
            return;
        }
        case DetectSetChannel: {
            if (!_cbkDetectSet) return;
            auto f = _cbkDetectSet;
            std::string name = _sDetectObject;
            bool ok = _bDetectSet;
            int result = _nDetectResult;
            lock.unlock();
            f(name.c_str(), ok, result);
            return;
        }
        case FrameRateChannel: {
            if (!_cbkFrameRate) return;
            auto f = _cbkFrameRate;
            double rate = _fFrameRate;
            lock.unlock();
            f(rate);
            return;
        }
        case WCSChannel: {
            if (!_cbkWCS) return;
            auto f = _cbkWCS;
            // Both names are passed, the required and the reported one, so the host can see why a
            // match failed.
            std::string required = _sRequiredWCS, reported = _sWCS;
            bool requiredStatic = _bRequiredWCSStatic, match = _bWCSMatch,
                 reportedStatic = _bWCSStatic;
            lock.unlock();
            f(required.c_str(), requiredStatic, match, reported.c_str(), reportedStatic);
            return;
        }
        default: return;
    }
}

void MetroOmbrelClient::setStatuses(int probe, int sensor, int probeDetect, int cs, int tip)
{
    // Stores the five values without sending the status channel, unlike the single status events.
    Lock lock(_critSection);
    _probeStatus = probe;
    _sensorStatus = sensor;
    _probeDetectStatus = probeDetect;
    _csStatus = cs;
    _tipStatus = tip;
}

void MetroOmbrelClient::setActiveStylus(const std::string& name, double diameter)
{
    // Leaves the required stylus and its acknowledge as they are; notifyStylusActivated is the one
    // that updates them.
    Lock lock(_critSection);
    _sActiveStylus = name;
    _fActiveDiameter = diameter;
}

std::string MetroOmbrelClient::activeStylus()
{
    Lock lock(_critSection);
    return _sActiveStylus;
}

std::string MetroOmbrelClient::requiredStylus()
{
    Lock lock(_critSection);
    return _sRequiredStylus;
}

void MetroOmbrelClient::setRequiredStylus(const std::string& name)
{
    Lock lock(_critSection);
    // Stores the name alone: nothing is sent to the server, and the acknowledge and refusal flags
    // keep their values.
    _sRequiredStylus = name;
}

void MetroOmbrelClient::setPose(const std::string& name, double time, const double matrix[16],
                                const std::vector<std::uint32_t>& targets,
                                unsigned short probeMode)
{
    // Fills the same fields as notifyRfPose but tells nobody; the pose channel would deliver them
    // at its next message.
    Lock lock(_critSection);
    _sRfName = name;
    _fRfTime = time;
    std::copy(matrix, matrix + 16, _rfPose);
    _rfTargets = targets;
    _probeMode = probeMode;
}
