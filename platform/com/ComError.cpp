#include "platform/com/Comdef.h"

#include <cstdio>

std::string _com_error::ErrorMessage() const
{
    struct Known {
        HRESULT hr;
        const char* text;
    };
    static const Known known[] = {
        {win::S_OK, "The operation completed successfully."},
        {win::S_FALSE, "Incorrect function."},
        {E_NOTIMPL, "Not implemented"},
        {E_NOINTERFACE, "No such interface supported"},
        {E_POINTER, "Invalid pointer"},
        {E_ABORT, "Operation aborted"},
        {E_FAIL, "Unspecified error"},
        {E_UNEXPECTED, "Catastrophic failure"},
        {E_ACCESSDENIED, "Access is denied."},
        {E_HANDLE, "The handle is invalid."},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {E_INVALIDARG, "The parameter is incorrect."},
    };
    for (const Known& k : known)
        if (k.hr == _hr) return k.text;
    char text[40];
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(_hr));
    return text;
}
