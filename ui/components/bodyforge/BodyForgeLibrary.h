#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

// Does nothing: the texts are read from the language texts when shown.
void loadMessages(const std::string& fileName);

namespace bodyforge {

// The library's module ("BodyForge.dll"): its window class and controls are
// registered and created in it.
win::HINSTANCE moduleInstance();

// Text `id` of the domain "BodyForge" in the current language; the domain's
// text file is read before the first text.
std::string text(unsigned id);

// Text `id` with its integer conversions filled by `values`. The text is used
// as a format only when it holds exactly values.size() conversions %d, %i or
// %u (with flags and width) and otherwise only "%%"; any other text is shown
// as it stands, followed by " " and the values.
std::string formatText(unsigned id, const std::vector<int>& values);
std::string formatInts(const std::string& format, const std::vector<int>& values);

// The system's text for the last error (at most 260 characters).
std::string lastErrorText();

// The library's font at `points` on the control's device context, given to
// the control; answers the new font.
win::HGDIOBJ applyFont(win::HWND hwnd, double points);

}  // namespace bodyforge
