/*
 * Starts the server, runs its message loop and takes it down again. WinMain creates a hidden
 * window, makes sure it is the only instance, and lets initServer parse the options and build the
 * Conductor. After that, control passes through window messages: the callbacks given to the
 * Conductor only post a command or set a timer, and ServerWndProc turns these into calls on the
 * Conductor. The objects live in g_process and the window handles in globals, so the window must
 * exist before the Conductor that posts to it.
 */
#include "server/brevd/BrevdServer.h"

#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/filesystem.hpp>
#include <boost/shared_ptr.hpp>
#include <exception>
#include <iostream>
#include <sstream>

#include "frame/Action.h"
#include "frame/GetFileVersionInfo.h"
#include "platform/bcam/BcamException.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/WinUser.h"
#include "platform/mishap/Error.h"
#include "platform/mishap/SysError.h"
#include "platform/win/CommandLine.h"
#include "platform/win/Module.h"
#include "platform/win/Resources.h"
#include "platform/win/Sync.h"
#include "serial/CmdSerializer.h"
#include "server/brevd/BrevdLogger.h"
#include "server/brevd/BrevdResources.h"
#include "server/brevd/PriorityLoop.h"
#include "server/brevd/ServerOptions.h"
#include "server/brevd/StopSignals.h"
#include "server/conductor/Conductor.h"
#include "settings/DirectorySettings.h"
#include "ui/components/tools/LogDlg.h"

namespace brevd {

namespace {

constexpr win::UINT_PTR kHardwareTimer = 25;
// The timer is used once: ServerWndProc kills it at its first tick, about two seconds after
// scheduleHardwareStart.
constexpr win::UINT kHardwareDelayMs = 2000;

// Keeps the path of the log file; its end shuts the logging library down.
class LogSetup {
public:
    LogSetup(const std::string& directory, const std::string& path)
        : _sFileName(path), _pLayout(new log4cplus::TTCCLayout(false))
    {
        (void)directory;
        log4cplus::Logger::getRoot();
    }
    // Shuts down logging as a whole, not just what this object set up, which is why startServer
    // takes care when it replaces one.
    ~LogSetup() { log4cplus::Logger::getRoot().shutdown(); }
    // Not copyable, since the end of any copy would shut logging down for the others.
    LogSetup(const LogSetup&) = delete;
    LogSetup& operator=(const LogSetup&) = delete;

private:
    std::string _sFileName;
    std::unique_ptr<log4cplus::TTCCLayout> _pLayout;
};

// The process-wide objects, released at exit in the reverse order.
struct ProcessObjects {
    // Declared first and so released last. It is still set at exit when the message loop ended
    // with a camera error.
    std::unique_ptr<Conductor> controller;
    std::string logFileName = "LoggerBrevd.txt";
    // initial_path() keeps the working directory of its first call, so a later change of directory
    // does not move the log file's path.
    std::string initialDirectory = boost::filesystem::initial_path().string();
    std::unique_ptr<LogSetup> logSetup;
    boost::shared_ptr<LogDlg> console;
    log4cplus::Logger logger = log4cplus::Logger::getInstance("Brevon");
};

ProcessObjects g_process;
win::HINSTANCE g_instance = nullptr;
win::HWND g_mainWindow = nullptr;
win::HACCEL g_accelerators = nullptr;
// LoadString is told 100, so the last byte of each buffer stays zero.
char g_title[101] = "";
char g_className[101] = "";

// The data tree that the stored settings name is missing.
struct MissingDataRoot {
    // The path that was looked for; initServer puts it in its message and returns kNoDataRoot.
    std::string root;
};

std::unique_ptr<Conductor> makeConductor(const std::string& version, const std::string& build,
                                         std::bitset<5> given, std::string& language,
                                         unsigned int& serial, unsigned int& port,
                                         unsigned int& sensor, std::string& hardware,
                                         std::function<void()> startLater)
{
    // Without its data tree the server has neither settings, texts nor logs
    // to start on.
    const std::string root = DirectorySettings("Korvo", version, build).getRootPath();
    // Checked before anything is constructed. A plain file at that path is refused like a missing
    // directory.
    if (!boost::filesystem::is_directory(root)) throw MissingDataRoot{root};
    return std::make_unique<Conductor>(version, build, given, language, serial, port, sensor,
                                       hardware, std::move(startLater));
}

ConductorMaker& conductorMaker()
{
    // Created on first use and returned by reference, so setConductorMaker can replace it at any
    // time before startServer calls it.
    static ConductorMaker maker = makeConductor;
    return maker;
}

void showBox(const std::string& text, win::UINT type)
{
    win::MessageBox(nullptr, text.c_str(), nullptr, type);
}

// Steps 3 to 8 of the start-up; failures are the caller's to report.
void startServer(win::HINSTANCE instance, const ServerOptions& given, ServerOptions& values)
{
    const win::HMODULE module = win::GetModuleHandle("Brevd.exe");
    g_process.console = boost::shared_ptr<LogDlg>(new LogDlg(module, 22));
    g_process.console->setTitleBarText("Ombrel Application Console");

    // Set before the Conductor is built, so the hook is in place for any action created along the
    // way.
    oapm::Action::setAutoDestroyFunc(onActionSepuku);

    // Defaults for the case below where the program's path does not fit; the build then stays
    // empty.
    std::string version = "2.8.0";
    std::string build;
    char path[512];
    // A return value equal to the buffer size means the path was cut off, so 511 characters are
    // the most that can be used.
    if (win::GetModuleFileName(instance, path, sizeof path) == sizeof path) {
        showBox("Brevd instance file name too long !\n Cannot retreive settings.",
                win::MB_OK | win::MB_ICONERROR);
    } else {
        const FileVersionInfo info = readFileVersionInfo(path);
        version = info.productVersionText;
        build = info.specialBuild;
    }
    version = cutVersion(version);

    const std::string logPath =
        (boost::filesystem::path(g_process.initialDirectory) / g_process.logFileName).string();
    // The old object must go first. With a plain assignment the new one would be built before the
    // old destructor ran, and that destructor would shut down the logging just set up.
    g_process.logSetup.reset();
    g_process.logSetup = std::make_unique<LogSetup>(g_process.initialDirectory, logPath);
    // Released beforehand for a similar reason: otherwise the old and the new Conductor would
    // exist side by side during construction.
    g_process.controller.reset();
    // The options go in by reference, so the maker can change them. The hardware is not started
    // here; scheduleHardwareStart is handed over for that.
    g_process.controller =
        conductorMaker()(version, build, given.given, values.language, values.serial, values.port,
                         values.sensor, values.hardware, scheduleHardwareStart);
    g_process.logger.setLogLevel(log4cplus::WARN_LOG_LEVEL);

    g_process.controller->setShutdownFunction(onShutdownRequest);
    g_process.controller->setConsole(g_process.console);
}

}  // namespace

void setConductorMaker(ConductorMaker maker)
{
    // An empty function brings back the default maker.
    conductorMaker() = maker ? std::move(maker) : ConductorMaker(makeConductor);
}

win::HWND mainWindow() { return g_mainWindow; }

// Still owned by g_process. Null before the start, after a failed start and once WinMain has
// released it.
Conductor* controller() { return g_process.controller.get(); }

// Posting returns at once, so the Conductor can ask for the shutdown from inside one of its own
// calls and finish that call first. Command 6 ends the message loop.
void onShutdownRequest() { win::PostMessage(g_mainWindow, win::WM_COMMAND, 6, 0); }

void onActionSepuku(int action)
{
    // The action number travels in lParam, and the handler of command 5 casts it back. The action
    // is thus killed from the message loop and not within the call that reported it.
    win::PostMessage(g_mainWindow, win::WM_COMMAND, 5, static_cast<win::LPARAM>(action));
}

// Calling this again while the timer runs restarts the two seconds; it does not add a second
// timer.
void scheduleHardwareStart() { win::SetTimer(g_mainWindow, kHardwareTimer, kHardwareDelayMs); }

int initServer(win::HINSTANCE instance, const char* commandLine)
{
    // A null command line counts as an empty one.
    return initServer(instance, win::CommandLineToArgv(commandLine ? commandLine : ""));
}

int initServer(win::HINSTANCE instance, const std::vector<std::string>& words)
{
    ServerOptions options;
    std::string refusal;
    // The refusal string has two uses: the reason when parsing fails, and the help text when help
    // was asked for.
    if (!parseServerOptions(words, options, refusal)) {
        std::cerr << refusal << std::endl;
        return kRefusedLine;
    }
    if (options.help) {
        std::cerr << refusal << std::endl;
        return kHelpShown;
    }
    log4cplus::Logger& logger = g_process.logger;
    try {
        // The same object serves as the given options and as the values to update. It is local, so
        // references to its members are valid only until this function returns.
        startServer(instance, options, options);
        return 0;
    } catch (const MissingDataRoot& e) {
        const std::string text =
            "the data root \"" + e.root +
            "\" does not exist (the registry value \"Data path\" of the product Korvo names it)";
        LOG4CPLUS_ERROR(logger, text);
        // Goes to the log and to standard error without a message box, unlike the failures below,
        // and has its own return code.
        std::cerr << "Brevd: " << text << std::endl;
        g_process.controller.reset();
        return kNoDataRoot;
    } catch (const error::SysError& e) {
        std::ostringstream box;
        box << "System error" << errorMessage(e) << " code " << e.code() << "("
            << error::SysError::codeStr(e.code()) << ")";
        // The log line ends with an extra 1 or 0 telling whether the error is continuable; the box
        // does not show it.
        LOG4CPLUS_ERROR(logger, box.str() << (e.continuable() ? 1 : 0));
        showBox(box.str(), win::MB_OK);
    } catch (const Error& e) {
        const std::string box = "Ombrel error" + errorMessage(e);
        LOG4CPLUS_ERROR(logger, box);
        showBox(box, win::MB_OK);
    } catch (const Bcam::BcamException& e) {
        std::ostringstream box;
        box << "Error BCam : " << e.Error() << e.Description() << " : " << e.Context();
        LOG4CPLUS_ERROR(logger, box.str());
        showBox(box.str(), win::MB_OK);
    } catch (...) {
        // Standard exceptions also end up here, so their text is not reported.
        LOG4CPLUS_FATAL(logger, "Unknown Initialization Fatal Error");
        showBox("Unknown Initialization Fatal Error", win::MB_OK);
    }
    // A failure after the Conductor was built would leave it in place, so it is released for each
    // error that reaches this point.
    g_process.controller.reset();
    return -1;
}

void registerServerClass(win::HINSTANCE instance)
{
    win::WNDCLASSEX wc;
    wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
    wc.lpfnWndProc = ServerWndProc;
    wc.hInstance = instance;
    wc.hCursor = win::LoadCursor(nullptr, IDC_ARROW);
    // Win32 accepts a system colour in place of a brush, given as its index plus one so that
    // colour 0 is not taken for a null brush.
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(static_cast<std::uintptr_t>(win::COLOR_WINDOW + 1));
    wc.lpszMenuName = MAKEINTRESOURCE(kMenuId);
    // The buffer must already hold the loaded name; createServerWindow uses the same one to find
    // the class.
    wc.lpszClassName = g_className;
    win::RegisterClassEx(&wc);
}

int createServerWindow(win::HINSTANCE instance, int)
{
    g_instance = instance;
    const win::HWND hwnd = win::CreateWindowEx(0, g_className, g_title, win::WS_OVERLAPPEDWINDOW,
                                               win::CW_USEDEFAULT, 0, win::CW_USEDEFAULT, 0,
                                               nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 0;
    // Stored only after creation has returned. Messages sent during creation reach ServerWndProc
    // earlier, while this is still null.
    g_mainWindow = hwnd;
    // The show command passed to WinMain has no effect: the window stays hidden and serves to
    // receive messages.
    win::ShowWindow(hwnd, win::SW_HIDE);
    win::UpdateWindow(hwnd);
    return 1;
}

std::intptr_t AboutDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM)
{
    switch (message) {
    case win::WM_INITDIALOG:
        return win::TRUE;
    case win::WM_COMMAND:
        // IDCANCEL is what Esc and the close box send, so the dialog can be left without its one
        // button.
        if (win::LOWORD(wParam) == win::IDOK || win::LOWORD(wParam) == win::IDCANCEL) {
            win::EndDialog(dialog, win::LOWORD(wParam));
            return win::TRUE;
        }
        break;
    default:
        break;
    }
    return win::FALSE;
}

win::LRESULT ServerWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                           win::LPARAM lParam)
{
    // Null while the window exists without a Conductor, for example during start-up, so each use
    // below tests it first.
    Conductor* app = g_process.controller.get();
    switch (message) {
    case win::WM_PAINT: {
        win::PAINTSTRUCT paint;
        // Nothing is drawn, but without this pair the window would stay invalid and WM_PAINT would
        // keep coming.
        win::BeginPaint(hwnd, &paint);
        win::EndPaint(hwnd, &paint);
        return 0;
    }
    case win::WM_COMMAND:
        switch (win::LOWORD(wParam)) {
        case 4:
            if (app) app->resetHardware();
            return 0;
        case 5:
            if (app) app->killMainAction(static_cast<OAData::Actions>(lParam));
            return 0;
        case 6:
            // The 1 becomes the wParam of WM_QUIT, then the result of runPriorityLoop, and finally
            // the exit code unless a signal asked for the stop.
            win::PostQuitMessage(1);
            return 0;
        case kStopSignalCommand:
            LOG4CPLUS_WARN(g_process.logger, "stop signal: the server stops");
            [[fallthrough]];
        case 10:
        case kQuitCommand:
            // Quitting from the menu takes the ordered shutdown path of a
            // client's request: the window stays until the loop has ended.
            if (app)
                app->terminate();
            else
                onShutdownRequest();
            return 0;
        case kAboutCommand:
            win::DialogBox(g_instance, MAKEINTRESOURCE(kAboutBoxId), hwnd, AboutDlgProc);
            return 0;
        default:
            return win::DefWindowProc(hwnd, message, wParam, lParam);
        }
    case win::WM_TIMER:
        if (wParam == kHardwareTimer) {
            // Windows timers repeat, so it is killed before the call; a start that takes long or
            // handles messages itself is then not begun a second time.
            win::KillTimer(hwnd, kHardwareTimer);
            if (app) app->initHWCB();
        }
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

int runPriorityLoop()
{
    // Both window handles are fetched once, before the loop, so the Conductor must be built by
    // then for its messages to be served.
    const win::HWND socketWindow =
        g_process.controller ? g_process.controller->getCommHwnd() : nullptr;
    const win::HWND serialWindow = CmdSerializer::getInstance().getHwnd();
    win::MSG last;
    const LoopEnd end = runPriorityLoop(socketWindow, serialWindow, g_accelerators, last, [] {
        // Looks the Conductor up when called instead of capturing a pointer, so it does nothing
        // once the Conductor is gone.
        if (g_process.controller) g_process.controller->terminate();
    });
    if (end == LoopEnd::CameraError) return -1;
    return static_cast<int>(last.wParam);
}

int WinMain(win::HINSTANCE instance, win::HINSTANCE, const std::vector<std::string>& words,
            int showCommand)
{
    if (!AfxWinInit(instance, nullptr, "", 0)) return 0;
    // Both names must be loaded before the class is registered and the window created, since those
    // calls read the buffers.
    win::LoadString(instance, kTitleId, g_title, 100);
    win::LoadString(instance, kClassNameId, g_className, 100);
    registerServerClass(instance);
    if (!createServerWindow(instance, showCommand)) return 0;
    setStopSignalWindow(g_mainWindow);
    g_accelerators = win::LoadAccelerators(instance, kAcceleratorsId);

    const win::HANDLE mutex = win::CreateMutex("BrevonMutex", true);
    // CreateMutex succeeds even if the name exists, and only the last error tells the difference,
    // so it must be read before any other system call. The handle is kept open until the process
    // ends, which holds the name for later instances.
    if (!mutex || win::GetLastError() == win::ERROR_ALREADY_EXISTS) {
        showBox("Brevd already running !", win::MB_OK | win::MB_ICONERROR);
        return 0;
    }
    const int start = initServer(instance, words);
    if (start == kRefusedLine) return kRefusedLineExit;
    if (start == kHelpShown) return kHelpExit;
    if (start == kNoDataRoot) return kNoDataRootExit;
    // The remaining failures have already been shown in a message box, and the program ends with
    // code 0.
    if (start < 0) return 0;

    const int exitCode = runPriorityLoop();
    if (exitCode == -1) return -1;  // the controller goes at process exit
    // The Conductor goes while the window still exists, because its callbacks post to that window.
    // The signal handler's target is cleared next, before the window is destroyed.
    g_process.controller.reset();
    setStopSignalWindow(nullptr);
    win::DestroyWindow(g_mainWindow);
    g_mainWindow = nullptr;
    // A stop that was asked for by a signal is the end the caller wanted.
    return stopSignalled() ? 0 : exitCode;
}

}  // namespace brevd
