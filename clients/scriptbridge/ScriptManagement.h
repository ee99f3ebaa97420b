#pragma once

#include "platform/cmmdriver/Connector.h"
#include "platform/cmmdriver/ProtocolStatus.h"
#include "platform/com/Unknwn.h"

// The protocol object's management interface, which the script engine is
// handed (not in the type library): the framework's connector slots
// (protocol, object by ProgID, probe-head notice, status) under the
// driver's own id.
struct ICMMProtocolScriptManagement : CMMDriverLib::_ICMMProtocolConnector {
protected:
    ~ICMMProtocolScriptManagement() = default;
};

inline constexpr IID IID_ICMMProtocolScriptManagement{0x3CFF11BD, 0xEAAC, 0x11D3,
                                                      {0xA0, 0x51, 0x00, 0x60, 0xB0, 0x57, 0x49, 0x0A}};

// The framework's management query of a protocol: its property storage
// object and its storage folder.
struct ICMMProtocolManagementQuery : IUnknown {
    // Slot 3: the property storage object (counted), or null.
    virtual HRESULT GetPropertyStorage(IUnknown** ppStorage) = 0;
    // Slot 4: the protocol's storage folder, a new string.
    virtual HRESULT GetStorageFolder(BSTR* pFolder) = 0;

protected:
    ~ICMMProtocolManagementQuery() = default;
};

inline constexpr IID IID_ICMMProtocolManagementQuery{0x3CFF11BE, 0xEAAC, 0x11D3,
                                                     {0xA0, 0x51, 0x00, 0x60, 0xB0, 0x57, 0x49, 0x0A}};
