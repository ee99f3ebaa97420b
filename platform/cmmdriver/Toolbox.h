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

// "PWIToolbox.StringTools": regular expressions (ECMAScript syntax, over
// the UTF-16 units of the text) and splitting for scripts. Positions and
// lengths count UTF-16 units from 0, as script strings do. Out VARIANTs
// (a reference VT_BYREF | VT_VARIANT is followed) are cleared and set;
// a null one is skipped. A null BSTR is the empty text.
//   Match(pattern, text): the whole text matches.
//   Search(pattern, text): some part of the text matches.
//   MatchEx / SearchEx (pattern, text, start, len): as Match / Search; on a
//     match start and len (VT_I4) give the match (MatchEx: 0 and the text's
//     length; SearchEx: the first match), otherwise -1 and 0.
//   A pattern that does not compile: false (start -1, len 0); S_OK.
//   SplitString(text, separator, array): the parts between the (literal)
//     separators, a VT_ARRAY | VT_VARIANT of BSTRs from index 0, and their
//     count; "a,,b" at "," has three parts, an empty text none, an empty
//     separator leaves the text whole.
//   CheckPattern(pattern, message): true when the pattern compiles (message
//     empty); false with the compiler's message.
class CStringTools : public com::ObjectRoot, public ToolboxDispatch<IStringTools> {
public:
    HRESULT internalQueryInterface(REFIID iid, void** ppv);

    HRESULT SplitString(BSTR what, BSTR splitItem, VARIANT* resArray, int* retVal) override;
    HRESULT Match(BSTR pattern, BSTR stringToAnalyze, VARIANT_BOOL* retVal) override;
    HRESULT MatchEx(BSTR pattern, BSTR stringToAnalyze, VARIANT* start, VARIANT* len, VARIANT_BOOL* retVal) override;
    HRESULT Search(BSTR pattern, BSTR stringToAnalyze, VARIANT_BOOL* retVal) override;
    HRESULT SearchEx(BSTR pattern, BSTR stringToAnalyze, VARIANT* start, VARIANT* len, VARIANT_BOOL* retVal) override;
    HRESULT CheckPattern(BSTR pattern, VARIANT* errorMsg, VARIANT_BOOL* retVal) override;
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
