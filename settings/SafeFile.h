#pragma once

#include <functional>
#include <iosfwd>
#include <string>

// Writes a file through a temporary file beside it ("<path>.tmp", binary
// mode) that replaces `path` only once `write` has finished and the stream is
// closed cleanly; on any failure the temporary file is removed, `path` is left
// as it was and the error passes to the caller.
void writeFileReplacing(const std::string& path, const std::function<void(std::ostream&)>& write);
