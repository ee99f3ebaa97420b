#pragma once

#include <string>

#include "platform/widgetry/MsgWnd.h"

// Called once at start-up, before any window of the library exists.
extern "C" __attribute__((visibility("default"))) void InitWidgetryDLL();

// A modal message: a message window of the text, the style and the three
// further texts (caption, then the two buttons' captions; see MsgWnd), owned
// by `owner`; waits in a nested message loop for its answer and returns it
// (1 the first button, 2 the second, 0 closed by its frame). A responder
// set by the tests answers as for any message window. Without a responder
// and without a display (offscreen) nobody could answer: the text and the
// caption are logged and written on standard error and 1 is returned at once. A WM_QUIT
// met while waiting ends the wait with 0 and is posted again.
int displayMsgWnd(const std::string& text, int x, int y, MsgWnd::MsgWndStyle style, const std::string& title,
                  const std::string& first, const std::string& second, win::HWND owner);
