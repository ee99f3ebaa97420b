#pragma once

#include "platform/com/Comdef.h"
#include "platform/com/Guid.h"

using win::BOOL;
using win::DWORD;
using win::LONG;
using win::UINT;
using win::ULONG;
using win::WORD;

// The base of every interface: slots 0 to 2. Interfaces declare their slots
// in order after these, as pure virtual members; an object is destroyed
// through its own class (on its last Release), never through an interface.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;
struct VARIANT;
using DISPID = win::LONG;
using LCID = win::DWORD;

// Automation's interface: members by name and dispatch id, described by a
// type information (platform/com/OAIdl.h).
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;                          // 3
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;  // 4
    virtual HRESULT GetIDsOfNames(REFIID riid, char16_t** rgszNames, UINT cNames, LCID lcid,
                                  DISPID* rgDispId) = 0;  // 5
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                           UINT* puArgErr) = 0;  // 6

protected:
    ~IDispatch() = default;
};

constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
