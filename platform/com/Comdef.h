#pragma once

#include <string>

#include "platform/win/WinTypes.h"

// The result codes of COM and the error object that carries one.
using HRESULT = win::HRESULT;

constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

// What a failed COM call throws: its result code and the system's text for
// it ("Unknown error 0x%08X" for a code without one).
class _com_error {
public:
    explicit _com_error(HRESULT hr) : _hr(hr) {}
    virtual ~_com_error() = default;

    HRESULT Error() const { return _hr; }
    std::string ErrorMessage() const;

private:
    HRESULT _hr;
};
