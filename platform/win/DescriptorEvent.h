#pragma once

#include "platform/win/WinTypes.h"

// A manual-reset event tied to a file descriptor, for the completion events of
// a serial port: armed on a descriptor, it becomes signalled once the
// descriptor is ready for the poll events given (or hung up, or failed) and
// stays so until armed again. The descriptor is watched (poll, on a thread of
// the event's own) only while a wait of the message core is on the event;
// the core's waits take it next to ordinary events.
namespace win {

// Null on failure.
HANDLE CreateDescriptorEvent(bool initialState);
// Resets the event and watches `fd` for `pollEvents` (POLLIN, POLLOUT); fd < 0
// watches nothing. False with ERROR_INVALID_HANDLE for a handle that is not a
// descriptor event.
BOOL SetEventDescriptor(HANDLE event, int fd, short pollEvents);
// Signals the event and stops watching (an operation completed at once).
BOOL SignalDescriptorEvent(HANDLE event);

}  // namespace win
