#pragma once

#include <cstddef>

#include "platform/win/WinTypes.h"

// The shell's path helpers on wide (UTF-16) paths. Both separators, "/" and
// "\", are taken; joins use "/".
namespace win {

// Characters of a path buffer, terminator included.
constexpr std::size_t kMaxPathChars = 260;

// True unless the path starts with a separator or a drive ("C:"); a URL is
// relative too, as the shell has it.
BOOL PathIsRelativeW(const char16_t* path);
// Cuts the last part and the separator before it ("/a/b.js" gives "/a",
// "/b.js" gives "/", "b.js" gives ""); false when nothing was cut.
BOOL PathRemoveFileSpecW(char16_t* path);
// Joins `more` (its leading separators dropped) to `path`, a buffer of
// kMaxPathChars characters; false, the buffer unchanged, when the join does
// not fit.
BOOL PathAppendW(char16_t* path, const char16_t* more);
// A file or folder of that name exists.
BOOL PathFileExistsW(const char16_t* path);
// The path's extension has the content type `type` (ASCII case ignored):
// the "Content Type" value of the extension's key in HKCR; ".htm" and
// ".html" are "text/html" when HKCR has no such value.
BOOL PathIsContentTypeW(const char16_t* path, const char16_t* type);

}  // namespace win
