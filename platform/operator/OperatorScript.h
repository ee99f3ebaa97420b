#pragma once

#include <string>
#include <vector>

namespace oper {

// One step of an operator script, one a line ('#' starts a comment):
//
//   wait-window "<title>"     a visible top-level window of that title; the
//                             steps after it act on its controls
//   check <ctl>               a click on a check box that is not checked
//   uncheck <ctl>             a click on a check box that is checked
//   type <ctl> "<text>"       the text of the EDIT control of that id
//   click <ctl>               left button down and up on the control
//   press <ctl> <ms>          left button down, held <ms>, then up
//   drop "<path>"             the file dropped on the window, as the shell
//                             does (relative to the script's folder)
//   wait <ms>                 the process clock runs <ms> on
//   follow-server             from now on the simulated operator follows the
//                             server of the process that listens on
//                             $TRACKER_SIM_PORT and plays the acts of the
//                             scenario $TRACKER_CAMSIM_SCENARIO (see
//                             Follower.h; a script with this step watches the
//                             server from its start); without both, nothing
//                             happens
//
// A control <ctl> is named by its id (a number) or by its caption in quotes.
enum class StepKind { WaitWindow, Check, Uncheck, Type, Click, Press, Drop, Wait, FollowServer };

struct Step {
    StepKind kind = StepKind::Wait;
    int line = 0;
    int controlId = -1;     // -1: named by controlCaption
    std::string controlCaption;
    std::string text;       // title, typed text or path
    unsigned int ms = 0;
};

// Throws std::runtime_error "line N: ..." on an unknown step or bad values,
// before any step runs.
std::vector<Step> parseScript(const std::string& text);
// As parseScript, with relative drop paths taken from the script's folder;
// std::runtime_error when the file cannot be read.
std::vector<Step> loadScript(const std::string& path);

}  // namespace oper
