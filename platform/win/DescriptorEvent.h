#pragma once

#include "platform/win/WinTypes.h"

// A manual-reset event tied to a file descriptor, for the completion events of
// a serial port: armed on a descriptor, it becomes signalled once the
// descriptor is ready for the poll events given (or hung up, or failed) and
// stays so until armed again. A thread waiting on the event polls the
// descriptor itself, next to the other objects of its wait; for a wait that
// cannot (the GUI thread's) a thread of the event's own polls it meanwhile.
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
