#pragma once

#include "platform/cmmdriver/Toolbox_i.h"
#include "platform/com/ComObject.h"
#include "platform/win/Winsock.h"

// The toolbox's script helpers besides the timer, and the registration of
// the toolbox's classes in the process.
namespace CMMDriverLib {

// IDispatch of a toolbox interface `I`, over the toolbox's own description.
template <class I>
class ToolboxDispatch : public I {
public:
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;
};

// "PWIToolbox.StringTools": no operations yet.
class CStringTools : public com::ObjectRoot, public ToolboxDispatch<IStringTools> {
public:
    HRESULT internalQueryInterface(REFIID iid, void** ppv);
};

// "PWIToolbox.CommDevice": no operations yet.
class CCommDevice : public com::ObjectRoot, public ToolboxDispatch<ICommDevice> {
public:
    HRESULT internalQueryInterface(REFIID iid, void** ppv);
};

// "PWIToolbox.TCPIPSocket": a TCP client for scripts. Text goes out and
// comes in one byte a character (0-255), so the script speaks byte
// protocols with plain strings.
//   Connect(host, port): true once connected (a connection already open is
//     closed first); false when the name does not resolve, the port is out
//     of 1-65535 or the peer refuses.
//   Send(text): true when every byte went; false on a closed socket, for a
//     character above 255 (nothing sent) or when the peer is gone.
//   Receive(timeout): what arrived within `timeout` ms (at most 64 KiB; a
//     time-out below 1 ms waits 1 ms); empty after the time-out, on a
//     closed socket and once the peer has closed (the socket is then closed).
//   Close(): closes the connection; a closed socket stays closed.
class CTCPIPSocket : public com::ObjectRoot, public ToolboxDispatch<ITCPIPSocket> {
public:
    CTCPIPSocket();
    ~CTCPIPSocket() override;

    HRESULT internalQueryInterface(REFIID iid, void** ppv);

    HRESULT Connect(BSTR host, LONG port, VARIANT_BOOL* connected) override;
    HRESULT Send(BSTR text, VARIANT_BOOL* sent) override;
    HRESULT Receive(LONG timeout, BSTR* text) override;
    HRESULT Close() override;

private:
    bool _started = false;
    win::SOCKET _socket = win::INVALID_SOCKET;
};

HRESULT createStringTools(IUnknown* outer, REFIID riid, void** ppv);
HRESULT createCommDevice(IUnknown* outer, REFIID riid, void** ppv);
HRESULT createTCPIPSocket(IUnknown* outer, REFIID riid, void** ppv);

// The toolbox's classes (Timer, StringTools, CommDevice, TCPIPSocket):
// their class objects registered in the process (CoRegisterClassObject,
// once however often it is called) and their ProgID keys
// "PWIToolbox.<class>" in HKCR. The first failure, or S_OK.
HRESULT RegisterToolboxClasses();
// Revokes the class objects and removes the ProgID keys.
HRESULT UnregisterToolboxClasses();

}  // namespace CMMDriverLib
