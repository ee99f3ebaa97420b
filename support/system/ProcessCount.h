#pragma once

namespace sys {

// Returned in place of a count for a null, empty or over-long (more than 260
// characters) name.
const int kInvalidProcessName = 632;

// Number of running processes whose program name equals `name` (case
// ignored, extension included: "MultiSync.exe" matches MULTISYNC.EXE).
int getNbProcByName(const char* name);

}  // namespace sys
