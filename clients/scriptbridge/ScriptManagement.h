#pragma once

#include "platform/cmmdriver/ProtocolStatus.h"
#include "platform/com/Unknwn.h"

// The protocol object's management interface, which the script engine is
// handed (not in the type library). Slots 4 and 5 have no behaviour yet.
struct ICMMProtocolScriptManagement : IUnknown {
    // Slot 3: the protocol object (ICMMProtocol is asked of it).
    virtual HRESULT GetProtocol(IUnknown** ppProtocol) = 0;
    virtual HRESULT Slot4() = 0;
    virtual HRESULT Slot5() = 0;
    // Slot 6: the protocol's status object, a plain pointer owned by the
    // protocol.
    virtual HRESULT GetProtocolStatus(CMMDriverLib::CThreadSafeCMMProtocolStatus** ppStatus) = 0;

protected:
    ~ICMMProtocolScriptManagement() = default;
};

inline constexpr IID IID_ICMMProtocolScriptManagement{0x3CFF11BD, 0xEAAC, 0x11D3,
                                                      {0xA0, 0x51, 0x00, 0x60, 0xB0, 0x57, 0x49, 0x0A}};
