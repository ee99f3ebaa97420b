#pragma once

#include <string>
#include <vector>

class DirectorySettings;

namespace conductor {

enum class PathUse { Read, Write };

// Checks a path a client sent before the server opens it: normalised, its
// existing parent's links resolved, it must lie under one of allowedRoots.
// For reading the target must be a regular file; for writing an existing
// target must be one, and its leaf must not begin with ".". A non-empty
// extensions list names the only extensions allowed for writing. Raises
// Error "Path refused : <reason> : <path>"; answers the resolved path.
std::string checkClientPath(const std::string& path, const std::vector<std::string>& allowedRoots,
                            PathUse use, const std::vector<std::string>& extensions = {});

// The roots a client's path may lie under: the data tree root, the survey
// root and $HOME of the server's user (when set).
std::vector<std::string> clientPathRoots(const DirectorySettings& tree);

// A name that can become one file name: no separator, not "." or "..", no
// NUL or control byte, at most 255 bytes.
bool isPlainFileName(const std::string& name);

}  // namespace conductor
