#pragma once

#include <string>
#include <vector>

namespace win {

// Starts `arguments[0]` (looked up on PATH when it has no slash) with that
// argument vector, never through a shell, in the caller's environment and
// folder (posix_spawn). The program runs detached: it is the child of a
// short-lived middle process, so it leaves no zombie behind. True when it started;
// `pid` gets its process id, `error` the errno of a failed start.
bool spawnDetached(const std::vector<std::string>& arguments, int* pid = nullptr, int* error = nullptr);

}  // namespace win
