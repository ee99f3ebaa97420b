#pragma once

#include "platform/win/WinTypes.h"

// The program's compiled-in resources: strings, accelerators, the about box
// and the version block (registered under the program's file name "Brevd").
namespace brevd {

constexpr win::UINT kTitleId = 103;       // "Brevon", the main window's title
constexpr win::UINT kClassNameId = 109;   // "BREVON", its class name
constexpr win::UINT kMenuId = 109;
constexpr win::UINT kAcceleratorsId = 109;
constexpr win::UINT kAboutCommand = 104;
constexpr win::UINT kQuitCommand = 105;
constexpr win::UINT kAboutBoxId = 103;  // the about box's dialog
// The about box (dialog 103): its text and caption (Windows-1252).
extern const char* const kAboutText;
extern const char* const kAboutCaption;

}  // namespace brevd
