#pragma once

#include <string>
#include <vector>

// The framework's entry point of a program with an application object
// (CWinApp), and the start-up calls that have nothing to do here.
namespace afx {

// AfxWinInit, then the application's InitInstance; Run when it returned
// TRUE (Run ends with ExitInstance), else ExitInstance. Answers the exit
// code: Run's result, or ExitInstance's after a refused start-up; 1 without
// an application object or when the GUI layer cannot start. `words` are the
// program's arguments after its name (CWinApp::m_lpCmdLine). While it runs,
// SIGTERM and SIGINT end the message loop of the calling thread as WM_QUIT
// with code 0 does.
int AfxWinMain(const std::vector<std::string>& words);

// The words joined by blanks, for display only.
std::string joinCommandLine(const std::vector<std::string>& words);

void InitCommonControls();
void AfxEnableControlContainer();

}  // namespace afx
