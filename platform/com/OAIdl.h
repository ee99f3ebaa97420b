#pragma once

#include <mutex>
#include <string>

#include "platform/com/OleAuto.h"
#include "platform/com/TypeLibDesc.h"

// Automation calls and type libraries, light: ITypeLib and ITypeInfo answer
// from a static description (platform/com/TypeLibDesc.h).

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID MEMBERID_NIL = DISPID_UNKNOWN;

// Arguments of Invoke, the last one first.
struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

struct EXCEPINFO {
    WORD wCode = 0;
    WORD wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    DWORD dwHelpContext = 0;
    HRESULT scode = 0;
};

enum TYPEKIND { TKIND_ENUM = 0, TKIND_INTERFACE = 3, TKIND_DISPATCH = 4, TKIND_COCLASS = 5 };
enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };
enum INVOKEKIND {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8
};

constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
constexpr WORD TYPEFLAG_FDUAL = 0x40;
constexpr WORD TYPEFLAG_FNONEXTENSIBLE = 0x80;
constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;
constexpr WORD TYPEFLAG_FRESTRICTED = 0x200;
constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;

constexpr WORD FUNCFLAG_FRESTRICTED = 0x1;
constexpr WORD FUNCFLAG_FHIDDEN = 0x40;

constexpr int IMPLTYPEFLAG_FDEFAULT = 0x1;
constexpr int IMPLTYPEFLAG_FSOURCE = 0x2;

using HREFTYPE = DWORD;
using MEMBERID = DISPID;

struct TYPEATTR {
    GUID guid;
    LCID lcid = 0;
    TYPEKIND typekind = TKIND_INTERFACE;
    WORD cFuncs = 0;       // members of the type itself, in slot order
    WORD cVars = 0;        // values of an enumeration
    WORD cImplTypes = 0;   // the base of an interface, the interfaces of a class
    WORD wTypeFlags = 0;
    WORD wMajorVerNum = 0;
    WORD wMinorVerNum = 0;
};

struct FUNCDESC {
    MEMBERID memid = 0;
    INVOKEKIND invkind = INVOKE_FUNC;
    short cParams = 0;
    short cParamsOpt = 0;
    WORD wFuncFlags = 0;
};

struct VARDESC {
    MEMBERID memid = 0;
    VARIANT* lpvarValue = nullptr;  // VT_I4
};

struct TLIBATTR {
    GUID guid;
    LCID lcid = 0;
    SYSKIND syskind = SYS_WIN32;
    WORD wMajorVerNum = 0;
    WORD wMinorVerNum = 0;
    WORD wLibFlags = 0;
};

struct ITypeLib;

struct ITypeInfo : IUnknown {
    virtual HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** ppVarDesc) = 0;
    // The name of a member (the first of its accessors' slots) or of the type
    // (MEMBERID_NIL), with its help text.
    virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    // Names, letter case ignored, of this interface and its bases;
    // DISP_E_UNKNOWNNAME for one that is not there.
    virtual HRESULT GetIDsOfNames(OLECHAR** rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
    // The member of the interface that `pvInstance` points to.
    virtual HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, int* pImplTypeFlags) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* pFuncDesc) = 0;
    virtual void ReleaseVarDesc(VARDESC* pVarDesc) = 0;

protected:
    ~ITypeInfo() = default;
};

struct ITypeLib : IUnknown {
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
    // The library's (index -1) or a type's name and help text.
    virtual HRESULT GetDocumentation(int index, BSTR* pBstrName, BSTR* pBstrDocString,
                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;

protected:
    ~ITypeLib() = default;
};

constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_ITypeLib{0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A library by the path of its file: the libraries embedded in a loaded
// shared library (its resource 1; "path\N" for resource N), else a file of
// the IDL-lite form. TYPE_E_CANTLOADLIBRARY when neither is there or the file
// does not read.
HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib);
// Writes HKCR\TypeLib\{id}\major.minor: its help text, <lcid in hex>\win32
// (win64 for a library of 64-bit Windows) = `szFullPath`, FLAGS and HELPDIR.
HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
// Removes that version's key, and the library's key when no version is left.
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);
// The registered library of that major version and at least that minor one
// (the highest), for the locale or else the neutral one, loaded from its
// registered path. TYPE_E_LIBNOTREGISTERED when there is none.
HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);

namespace com {

// A library over a description (held, not copied: it must outlive it).
HRESULT createTypeLib(const tlb::Library& library, ITypeLib** pptlib);

// Registers the libraries that a shared library embeds under the file of
// the library that holds `addressInLibrary`, for the life of the object.
class EmbeddedTypeLib {
public:
    EmbeddedTypeLib(const void* addressInLibrary, int resourceId, const tlb::Library& library);
    ~EmbeddedTypeLib();
    EmbeddedTypeLib(const EmbeddedTypeLib&) = delete;
    EmbeddedTypeLib& operator=(const EmbeddedTypeLib&) = delete;

private:
    std::string _path;
    int _resource;
};

// While set, LoadTypeLib finds no embedded library (files only).
void hideEmbeddedTypeLibsForTesting(bool hidden);

// The type information of one interface of a registered library, loaded on
// first use and kept until the holder goes (a static object of the module).
class TypeInfoHolder {
public:
    TypeInfoHolder(const GUID& libid, WORD major, WORD minor, const IID& iid);
    ~TypeInfoHolder();
    TypeInfoHolder(const TypeInfoHolder&) = delete;
    TypeInfoHolder& operator=(const TypeInfoHolder&) = delete;

    // With a reference for the caller.
    HRESULT get(ITypeInfo** info);
    HRESULT getIDsOfNames(OLECHAR** names, UINT count, DISPID* ids);
    HRESULT invoke(void* instance, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr);

private:
    HRESULT load();
    GUID _libid;
    WORD _major, _minor;
    IID _iid;
    std::mutex _mutex;
    ITypeInfo* _info = nullptr;
};

// IDispatch of a dual interface `I`, answered through `holder()` (a
// function returning the module's static holder of `I`).
template <class I, TypeInfoHolder& (*holder)()>
class DispatchImpl : public I {
public:
    HRESULT GetTypeInfoCount(UINT* pctinfo) override
    {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) override
    {
        if (!ppTInfo) return E_POINTER;
        *ppTInfo = nullptr;
        if (iTInfo != 0) return DISP_E_BADINDEX;
        return holder().get(ppTInfo);
    }
    HRESULT GetIDsOfNames(REFIID, OLECHAR** rgszNames, UINT cNames, LCID, DISPID* rgDispId) override
    {
        return holder().getIDsOfNames(rgszNames, cNames, rgDispId);
    }
    HRESULT Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override
    {
        return holder().invoke(static_cast<I*>(this), dispIdMember, wFlags, pDispParams, pVarResult,
                               pExcepInfo, puArgErr);
    }
};

}  // namespace com
