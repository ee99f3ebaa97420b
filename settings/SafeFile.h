#pragma once

#include <functional>
#include <iosfwd>
#include <string>

// Writes a settings file through the platform's safe save: a temporary file
// of its own beside `path` (binary mode) replaces `path` only once `write`
// has finished, the stream is closed cleanly and the content is on the disk;
// on any failure `path` is left as it was and the error passes to the caller.
// A file that cannot be created is reported by `write` itself, which then
// meets a failed stream (the archives raise their stream error), else as a
// write failure.
void writeFileReplacing(const std::string& path, const std::function<void(std::ostream&)>& write);
