#pragma once

#include "platform/win/WinTypes.h"

// The device control block of a serial port and its two calls, for the
// ports that Rs232 opens.
namespace win {

constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr unsigned char NOPARITY = 0;
constexpr unsigned char ODDPARITY = 1;
constexpr unsigned char EVENPARITY = 2;
constexpr unsigned char ONESTOPBIT = 0;
constexpr unsigned char TWOSTOPBITS = 2;

struct DCB {
    DWORD BaudRate = 0;
    DWORD fDtrControl = DTR_CONTROL_DISABLE;
    DWORD fRtsControl = RTS_CONTROL_DISABLE;
    unsigned char ByteSize = 8;
    unsigned char Parity = NOPARITY;
    unsigned char StopBits = ONESTOPBIT;
};

// The port's line settings and its RTS and DTR states. False with
// ERROR_INVALID_HANDLE for a handle that is not an open port.
BOOL GetCommState(HANDLE port, DCB* dcb);
// Applies the settings and sets RTS and DTR. A line that refuses the modem
// control calls (a pseudo-terminal) keeps the states all the same, and
// GetCommState reports them. False, with ERROR_INVALID_PARAMETER, for
// settings the line does not take.
BOOL SetCommState(HANDLE port, const DCB* dcb);

}  // namespace win
