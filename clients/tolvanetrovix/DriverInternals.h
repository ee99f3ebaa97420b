#pragma once

#include <log4cplus/loggingmacros.h>

#include <cstdint>

#include "clients/tolvanetrovix/InterArm.h"
#include "clients/tolvanetrovix/TvpLogger.h"
#include "platform/com/ObjBase.h"

#define TVP_TRACE(what) LOG4CPLUS_TRACE(tvp::logger(), what)

// Shared by the probe driver's units.
namespace tvp {

// The pace of the loops and of the driver's polling waits.
constexpr DWORD kPollMs = 10;

inline InterArm& arm() { return InterArm::get_mutable_instance(); }
// The process clock in milliseconds.
double nowMs();
// Waits `ms` on the process clock, serving the calls that reach the calling
// thread's apartment.
void pause(DWORD ms);
// A cookie of the global interface table for `object` as `iid`; 0 on failure.
std::uint32_t registerGlobal(IUnknown* object, REFIID iid);
void revokeGlobal(std::uint32_t cookie);
// A message box with the information icon and no caption.
void infoBox(const char* text);

}  // namespace tvp
