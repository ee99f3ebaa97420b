#pragma once

// The version of the system, exported by every deliverable that carries a
// copy of VersionExports.cpp (cmake: project_version_exports). The texts lie
// in static buffers of that copy, rewritten at every call.
extern "C" {
const char* GetDllVersion();
const wchar_t* GetDllVersionUnicode();
int GetDllVersionMajor();
int GetDllVersionMinor();
int GetDllBuildNumber();
}
