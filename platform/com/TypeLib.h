#pragma once

#include <string>
#include <vector>

#include "platform/com/OleAuto.h"

// Type libraries, light: ITypeLib and ITypeInfo over a static description
// written in code, IDispatch answered through it, the libraries a shared
// library embeds (found by its file's path) and their registration under
// HKEY_CLASSES_ROOT\TypeLib\{id}\major.minor.

using MEMBERID = DISPID;
using HREFTYPE = DWORD;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr MEMBERID MEMBERID_NIL = -1;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr;  // arguments, the last one first
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

struct EXCEPINFO {
    WORD wCode = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    HRESULT scode = S_OK;
};

enum TYPEKIND {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
};

// Type flags.
constexpr WORD TYPEFLAG_FAPPOBJECT = 0x1;
constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
constexpr WORD TYPEFLAG_FDUAL = 0x40;
constexpr WORD TYPEFLAG_FNONEXTENSIBLE = 0x80;
constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;
// Flags of a class's interfaces.
constexpr int IMPLTYPEFLAG_FDEFAULT = 0x1;
constexpr int IMPLTYPEFLAG_FSOURCE = 0x2;

enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

struct TLIBATTR {
    GUID guid;
    LCID lcid = 0;
    SYSKIND syskind = SYS_WIN64;
    WORD wMajorVerNum = 0;
    WORD wMinorVerNum = 0;
    WORD wLibFlags = 0;
};

struct TYPEATTR {
    GUID guid;
    LCID lcid = 0;
    TYPEKIND typekind = TKIND_INTERFACE;
    WORD cFuncs = 0;       // members
    WORD cVars = 0;        // values of an enumeration
    WORD cImplTypes = 0;   // base interface, or a class's interfaces
    WORD wTypeFlags = 0;
    WORD wMajorVerNum = 0;
    WORD wMinorVerNum = 0;
};

struct ITypeLib;

struct ITypeInfo : IUnknown {
    // A copy, freed by ReleaseTypeAttr.
    virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;  // 3
    // The name of member `id` and its parameters' names, at most `maxNames`.
    virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) = 0;  // 4
    // Of an interface (index 0: its base) or a class (its interfaces in order).
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) = 0;  // 5
    virtual HRESULT GetImplTypeFlags(UINT index, int* flags) = 0;          // 6
    // Members by name (any letter case), then parameters by name.
    virtual HRESULT GetIDsOfNames(char16_t** names, UINT count, MEMBERID* ids) = 0;  // 7
    // Calls member `id` on `object` (an interface this type describes).
    virtual HRESULT Invoke(void* object, MEMBERID id, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;  // 8
    // Of the type (MEMBERID_NIL) or one member; any out argument may be null.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                                     BSTR* helpFile) = 0;                    // 9
    virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;      // 10
    virtual HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;   // 11
    virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;                        // 12

protected:
    ~ITypeInfo() = default;
};

struct ITypeLib : IUnknown {
    virtual UINT GetTypeInfoCount() = 0;                                      // 3
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;            // 4
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;          // 5
    virtual HRESULT GetTypeInfoOfGuid(REFGUID id, ITypeInfo** info) = 0;     // 6
    // A copy, freed by ReleaseTLibAttr.
    virtual HRESULT GetLibAttr(TLIBATTR** attr) = 0;                          // 7
    // Of the library (index -1) or one of its types.
    virtual HRESULT GetDocumentation(int index, BSTR* name, BSTR* doc, DWORD* helpContext,
                                     BSTR* helpFile) = 0;  // 8
    virtual void ReleaseTLibAttr(TLIBATTR* attr) = 0;     // 9

protected:
    ~ITypeLib() = default;
};

constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_ITypeLib{0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace com {

// A member's call: the object is the interface the type describes.
using InvokeStub = HRESULT (*)(void* object, WORD flags, DISPPARAMS* params, VARIANT* result);

struct MemberDescription {
    std::string name;
    DISPID id = 0;
    WORD invokeKind = DISPATCH_METHOD;  // one of DISPATCH_*
    std::vector<std::string> parameters;
    InvokeStub invoke = nullptr;  // null: DISP_E_MEMBERNOTFOUND
    std::string help;
};

struct EnumValue {
    std::string name;
    LONG value = 0;
};

struct ImplementedInterface {
    IID iid;
    int flags = 0;  // IMPLTYPEFLAG_*
};

struct TypeDescription {
    TYPEKIND kind = TKIND_INTERFACE;
    std::string name;
    GUID id;
    std::string help;
    WORD flags = 0;  // TYPEFLAG_*
    IID base = GUID_NULL;  // of an interface; GUID_NULL for none
    std::vector<MemberDescription> members;
    std::vector<EnumValue> values;                   // of an enumeration
    std::vector<ImplementedInterface> interfaces;    // of a class
};

struct LibraryDescription {
    GUID id;
    WORD major = 1, minor = 0;
    LCID lcid = 0;
    std::string name;
    std::string help;
    std::vector<TypeDescription> types;
};

// A type library over `description`, which outlives it (static).
ITypeLib* makeTypeLib(const LibraryDescription& description);

// The libraries embedded in a shared library, registered under the file's
// name (its leaf, as version blocks are) for the life of this object.
class TypeLibraryRegistration {
public:
    TypeLibraryRegistration(const std::string& fileName, const LibraryDescription& description);
    ~TypeLibraryRegistration();
    TypeLibraryRegistration(const TypeLibraryRegistration&) = delete;
    TypeLibraryRegistration& operator=(const TypeLibraryRegistration&) = delete;

private:
    std::string _fileName;
    const LibraryDescription* _description;
};

// IDispatch of an object whose interface `iid` the library `libraryId` of
// version major.minor describes, loaded through the registry on first use.
class DispatchThroughTypeInfo {
public:
    DispatchThroughTypeInfo(REFGUID libraryId, WORD major, WORD minor, REFIID iid)
        : _library(libraryId), _major(major), _minor(minor), _iid(iid)
    {
    }
    ~DispatchThroughTypeInfo();
    DispatchThroughTypeInfo(const DispatchThroughTypeInfo&) = delete;
    DispatchThroughTypeInfo& operator=(const DispatchThroughTypeInfo&) = delete;

    HRESULT GetTypeInfoCount(UINT* count);
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info);
    HRESULT GetIDsOfNames(REFIID riid, char16_t** names, UINT count, LCID lcid, DISPID* ids);
    HRESULT Invoke(void* object, DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

private:
    HRESULT typeInfo(ITypeInfo** info);

    GUID _library;
    WORD _major, _minor;
    IID _iid;
    ITypeInfo* _info = nullptr;
};

}  // namespace com

// The first library embedded in the file at `path` (its leaf is looked up);
// TYPE_E_CANTLOADLIBRARY when there is none.
HRESULT LoadTypeLib(LPCOLESTR path, ITypeLib** lib);
// Writes HKCR\TypeLib\{id}\major.minor: the help text, "0\win64" = the
// file's path, FLAGS "0" and HELPDIR `helpDir` (the file's folder when null);
// and Interface\{iid} for each interface of the library.
HRESULT RegisterTypeLib(ITypeLib* lib, LPCOLESTR path, LPCOLESTR helpDir);
// Deletes HKCR\TypeLib\{id}\major.minor (and the id's key once it holds no
// other version) and the library's Interface keys.
HRESULT UnRegisterTypeLib(REFGUID id, WORD major, WORD minor, LCID lcid, SYSKIND syskind);
// The library registered for `id` and that version; TYPE_E_LIBNOTREGISTERED
// when it is not.
HRESULT LoadRegTypeLib(REFGUID id, WORD major, WORD minor, LCID lcid, ITypeLib** lib);
