#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

class Conductor;

// The tracker server program: start-up, hidden main window, prioritised
// message loop and shutdown. Everything runs on the main thread.
namespace brevd {

// The program's entry: `words` are its arguments after the program's name.
// Answers the process exit code: 0 when the start failed or after --help, 2
// for a refused command line, 3 when the data tree does not exist, the quit
// code (1) after the loop, -1 after a camera-API failure.
int WinMain(win::HINSTANCE instance, win::HINSTANCE previous, const std::vector<std::string>& words,
            int showCommand);

// The start-up proper: options, console, version texts, log set-up and the
// controller. 0 on success, -1 when no controller was made, kRefusedLine for
// a command line refused and kHelpShown after --help (both with the text on
// standard error and no controller), kNoDataRoot when the data tree that the
// settings name does not exist (said on standard error, no controller).
constexpr int kRefusedLine = -2;
constexpr int kHelpShown = -3;
constexpr int kNoDataRoot = -4;
int initServer(win::HINSTANCE instance, const std::vector<std::string>& words);
// The same from one command-line text, split by the system's rules.
int initServer(win::HINSTANCE instance, const char* commandLine);

void registerServerClass(win::HINSTANCE instance);
int createServerWindow(win::HINSTANCE instance, int showCommand);
win::LRESULT ServerWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                           win::LPARAM lParam);
std::intptr_t AboutDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                          win::LPARAM lParam);

// The program callbacks: each posts to or arms the hidden main window.
void onShutdownRequest();
void onActionSepuku(int action);
void scheduleHardwareStart();

// The loop over the controller's socket window and the command serializer's
// window; the exit code as WinMain gives it.
int runPriorityLoop();

// The process-wide state, for the tests.
win::HWND mainWindow();
Conductor* controller();

// Makes the controller; the default builds a Conductor. For the tests.
using ConductorMaker = std::function<std::unique_ptr<Conductor>(
    const std::string& version, const std::string& build, std::bitset<5> given,
    std::string& language, unsigned int& serial, unsigned int& port, unsigned int& sensor,
    std::string& hardware, std::function<void()> startLater)>;
void setConductorMaker(ConductorMaker maker);

}  // namespace brevd
