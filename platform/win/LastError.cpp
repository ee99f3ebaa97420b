#include "platform/win/LastError.h"

namespace win {

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD code)
{
    t_lastError = code;
}

std::string FormatMessage(DWORD code)
{
    switch (code) {
        case ERROR_SUCCESS:
            return "The operation completed successfully.";
        case ERROR_ACCESS_DENIED:
            return "Access is denied.";
        case ERROR_INVALID_HANDLE:
            return "The handle is invalid.";
        case ERROR_NOT_ENOUGH_MEMORY:
            return "Not enough memory resources are available to process this command.";
        case ERROR_NOT_SUPPORTED:
            return "The request is not supported.";
        case ERROR_INVALID_PARAMETER:
            return "The parameter is incorrect.";
        case ERROR_INSUFFICIENT_BUFFER:
            return "The data area passed to a system call is too small.";
        case ERROR_MOD_NOT_FOUND:
            return "The specified module could not be found.";
        case ERROR_PROC_NOT_FOUND:
            return "The specified procedure could not be found.";
        case ERROR_BUSY:
            return "The requested resource is in use.";
        case ERROR_TOO_MANY_POSTS:
            return "Too many posts were made to a semaphore.";
        case ERROR_NOT_OWNER:
            return "Attempt to release mutex not owned by caller.";
        case ERROR_INVALID_WINDOW_HANDLE:
            return "Invalid window handle.";
        case ERROR_CLASS_ALREADY_EXISTS:
            return "Class already exists.";
        case ERROR_CLASS_DOES_NOT_EXIST:
            return "Class does not exist.";
        case ERROR_CLASS_HAS_WINDOWS:
            return "Class still has open windows.";
        case ERROR_INVALID_INDEX:
            return "Invalid index.";
        case ERROR_INVALID_THREAD_ID:
            return "Invalid thread identifier.";
        case ERROR_RESOURCE_TYPE_NOT_FOUND:
            return "The specified resource type cannot be found in the image file.";
        case ERROR_TIMEOUT:
            return "This operation returned because the timeout period expired.";
        case ERROR_INVALID_PIXEL_FORMAT:
            return "The pixel format is invalid.";
        default:
            return "Unknown error " + std::to_string(code);
    }
}

}  // namespace win
