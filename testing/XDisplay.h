#pragma once

// Tests on a real X display (the Xvfb suites): real input through the X
// test extension (xdotool), window properties (xprop), and a window manager
// (openbox) that a test starts on its display when none runs there. Every
// call has a deadline; none needs the GUI thread to answer.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <memory>

#include "testing/ChildProcess.h"

namespace testsupport {

// The program's path in PATH; empty when it is not installed.
inline std::string programPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Runs an X tool with its arguments on $DISPLAY; its exit code (-1 when it
// is not installed, -1000 when it did not end within the limit) and output.
inline int runXTool(const std::string& tool, const std::vector<std::string>& args, std::string* out = nullptr,
                    ChildProcess::Limit limit = ChildProcess::Limit(20000))
{
    const std::string path = programPath(tool);
    if (path.empty()) return -1;
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv);
    if (!child.started()) return -1;
    const int code = child.waitExit(limit);
    if (out) *out = child.output();
    return code;
}

// Real input: xdotool's commands, chained as on its command line
// ("mousemove", "--sync", "10", "20", "click", "1").
inline bool xdotool(const std::vector<std::string>& commands, std::string* out = nullptr)
{
    return runXTool("xdotool", commands, out) == 0;
}

// The windows that "xdotool search" finds (its arguments after "search"),
// as their decimal ids. The search walks the window tree one request at a
// time, so a window destroyed meanwhile (anywhere on the display) ends it
// with a BadWindow error: such a search is made again. Only its id lines
// are taken, never an error text.
inline std::vector<std::string> xdotoolSearch(const std::vector<std::string>& args)
{
    std::vector<std::string> command{"search"};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<std::string> ids;
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string out;
        const int code = runXTool("xdotool", command, &out);
        const bool vanished = out.find("BadWindow") != std::string::npos;
        ids.clear();
        std::istringstream lines(out);
        for (std::string id; std::getline(lines, id);)
            if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos) ids.push_back(id);
        // No match is exit code 1 without an error.
        if (!vanished || code == 0) break;
    }
    return ids;
}

// A real click at a point of the screen (the X server takes the move before
// the button; "--sync" would wait for ever when the pointer is there
// already).
inline bool realClick(int x, int y, int button = 1)
{
    return xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

// The window that the root window's _NET_SUPPORTING_WM_CHECK names, when it
// exists: a window manager runs (its own check window lives with it).
inline bool windowManagerRunning()
{
    std::string out;
    if (runXTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, &out) != 0) return false;
    const auto at = out.find("# 0x");
    if (at == std::string::npos) return false;
    const std::string id = out.substr(at + 2, out.find_first_not_of("0123456789abcdefx", at + 2) - at - 2);
    return runXTool("xprop", {"-id", id, "_NET_SUPPORTING_WM_CHECK"}, &out) == 0 &&
           out.find("# " + id) != std::string::npos;
}

// A window manager on the display while it lives: openbox, started when
// none runs there (and stopped at the end), else the one that runs.
class WindowManagerSession {
public:
    WindowManagerSession()
    {
        if (windowManagerRunning()) {
            _running = true;
            return;
        }
        const std::string openbox = programPath("openbox");
        if (openbox.empty()) {
            _error = "openbox is not installed";
            return;
        }
        // Watches the root window's check property, so that the start is
        // seen as it happens.
        ChildProcess spy({programPath("xprop"), "-root", "-spy", "_NET_SUPPORTING_WM_CHECK"});
        _wm.reset(new ChildProcess({openbox, "--sm-disable"}));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            spy.output(ChildProcess::Limit(200));
            if (!_wm->running()) {
                _error = "openbox ended: " + _wm->output();
                return;
            }
            if (windowManagerRunning()) {
                _running = true;
                return;
            }
        }
        _error = "openbox did not start within 20 s: " + _wm->output();
    }
    ~WindowManagerSession()
    {
        if (!_wm) return;
        _wm->terminate();
        _wm->waitExit(ChildProcess::Limit(10000));
    }
    WindowManagerSession(const WindowManagerSession&) = delete;
    WindowManagerSession& operator=(const WindowManagerSession&) = delete;

    bool running() const { return _running; }
    const std::string& error() const { return _error; }

private:
    std::unique_ptr<ChildProcess> _wm;
    bool _running = false;
    std::string _error;
};

}  // namespace testsupport
