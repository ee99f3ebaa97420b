#pragma once

#include <string>
#include <vector>

#include "platform/com/Unknwn.h"

// The static description of a type library: what an IDL-lite file declares,
// as the generator writes it into code and as the file form is read back.
// Types are kept by their names as written ("double", "BSTR*",
// "ICMMParameters**"); a library holds its own definitions and copies of
// those it imports.
namespace com::tlb {

// Called by ITypeInfo::Invoke: unpacks the arguments into the typed call on
// `instance` (a pointer to the interface itself).
using InvokeStub = HRESULT (*)(void* instance, DISPID id, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

enum ParamFlag : unsigned { ParamIn = 1, ParamOut = 2, ParamRetval = 4, ParamOptional = 8 };

struct Param {
    std::string name;
    std::string type;
    unsigned flags = 0;
};

enum class MemberKind { Method, PropGet, PropPut, PropPutRef };

struct Member {
    std::string name;
    MemberKind kind = MemberKind::Method;
    DISPID id = 0;
    std::vector<Param> params;
    std::string help;
    std::string result = "HRESULT";  // "void" in pure dispatch interfaces
    bool hidden = false;
    bool restricted = false;
};

enum InterfaceFlag : unsigned {
    Dual = 1,
    OleAutomation = 2,
    Hidden = 4,
    Restricted = 8,
    PureDispatch = 16,  // a dispinterface: reached through IDispatch only
};

struct Interface {
    std::string name;
    IID iid;
    std::string base;  // "IUnknown", "IDispatch" or another interface of the library
    unsigned flags = 0;
    std::string help;
    std::vector<Member> members;  // in slot order
    InvokeStub invoke = nullptr;
};

struct Enumerator {
    std::string name;
    LONG value = 0;
};

struct Enum {
    std::string name;
    std::vector<Enumerator> values;
};

struct ImplType {
    std::string interface;
    bool isDefault = false;
    bool isSource = false;
};

struct CoClass {
    std::string name;
    CLSID clsid;
    std::string help;
    std::vector<ImplType> interfaces;
    bool noncreatable = false;
};

struct Library {
    std::string name;
    GUID libid;
    WORD major = 1;
    WORD minor = 0;
    LCID lcid = 0;
    bool win64 = false;  // a library of 64-bit Windows (else 32-bit)
    std::string help;
    std::vector<std::string> importlibs;  // as written in importlib("...")
    std::vector<Interface> interfaces;
    std::vector<Enum> enums;
    std::vector<CoClass> coclasses;

    const Interface* findInterface(const std::string& name) const;
    const Interface* findInterface(REFIID iid) const;
};

}  // namespace com::tlb
