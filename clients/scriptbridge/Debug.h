#pragma once

#include <string>

#include "clients/scriptbridge/ScriptBridgeTypes.h"

namespace scriptbridge {

// The debug-output object, a member of the script host. Interfaces:
// IDebugStreamPwi with IDispatch (the driver's registered library). Its
// AddRef and Release only lock and unlock the module (answering the new
// lock count); it is never deleted through them. Print writes its text to
// the debugger output in code page 1252 ('?' for what it cannot encode),
// then a line feed; Clear does nothing.
class Debug final : public com::DispatchImpl<IDebugStreamPwi, &debugTypeInfo> {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Print(BSTR bsMsg) override;
    HRESULT Clear() override;
};

// Automation text in the ANSI code page (1252; '?' for what it cannot
// encode); null gives an empty text.
std::string ansiText(const OLECHAR* text);

}  // namespace scriptbridge
