#pragma once

#include "platform/com/OleAuto.h"
#include "platform/com/Unknwn.h"

namespace CMMDriverLib {

class CThreadSafeCMMProtocolStatus;

// The framework's link between a protocol and its host, handed to the
// objects a protocol makes (script engines, probe databases). Methods in
// slot order; a driver's connector interface has the same slots.
struct _ICMMProtocolConnector : IUnknown {
    // Slot 3: the protocol object (ICMMProtocol is asked of it).
    virtual HRESULT GetProtocol(IUnknown** ppProtocol) = 0;
    // Slot 4: an object of the host made by its ProgID (in-process).
    virtual HRESULT CreateObject(BSTR progId, REFIID riid, void** ppv) = 0;
    // Slot 5: the arrangement of the probe head changed.
    virtual HRESULT ProbeHeadArrangementChanged() = 0;
    // Slot 6: the protocol's status object, a plain pointer owned by the
    // protocol.
    virtual HRESULT GetProtocolStatus(CThreadSafeCMMProtocolStatus** ppStatus) = 0;

protected:
    ~_ICMMProtocolConnector() = default;
};

// Our id of the framework's connector interface.
inline constexpr IID IID__ICMMProtocolConnector{0x5E1A0020, 0x7C3B, 0x4D2E,
                                                {0x9A, 0x10, 0x6B, 0x8F, 0x2C, 0x4D, 0x1E, 0x00}};

// CreateObject as the framework does it: the class of the ProgID
// (CLSIDFromProgID), created in-process in the calling apartment.
HRESULT createObjectByProgId(BSTR progId, REFIID riid, void** ppv);

}  // namespace CMMDriverLib
