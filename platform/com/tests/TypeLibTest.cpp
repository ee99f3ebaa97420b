/*
 * Checks type libraries built from an interface description: what their type information answers,
 * how they are registered and found again by id and version, and how one embedded in a program is
 * loaded. A single description text serves all the tests; it is parsed once and then turned into a
 * library directly, printed to a file and loaded back, or embedded. The expected numbers below
 * follow from the order and nesting of the declarations in that text, so moving a member or an
 * interface there changes them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/com/IdlLite.h"
#include "platform/com/OAIdl.h"
#include "platform/com/Registrar.h"
#include "testing/ComTestSupport.h"
#include "testing/RegistryTestSupport.h"

using namespace com;

namespace {

// Level and More have no id, so theirs must be worked out, while Five has a fixed one. IMore
// derives from IDual so that lookups have to reach into a base.
const char* const kLib = R"(
[uuid(22222222-2222-3333-4444-555555555555), version(1.2), lcid(0), helpstring("Registered lib")]
library RegLib
{
    enum MODE { OFF = 0, ON = 1, BROKEN = -1 };
    [uuid(22222222-2222-3333-4444-000000000001), oleautomation, restricted]
    interface ICustom : IUnknown {
        HRESULT Go();
    };
    [uuid(22222222-2222-3333-4444-000000000002), dual, oleautomation, helpstring("the dual")]
    interface IDual : IDispatch {
        [id(5), helpstring("five")] HRESULT Five([in] double first, [in] long second);
        [propget, hidden] HRESULT Level([out, retval] long* pVal);
        [propput, hidden] HRESULT Level([in] long newVal);
    };
    [uuid(22222222-2222-3333-4444-000000000003), dual]
    interface IMore : IDual {
        HRESULT More();
    };
    [uuid(22222222-2222-3333-4444-000000000004)]
    dispinterface _IEvents {
        [id(1)] void Fired();
    };
    [uuid(22222222-2222-3333-4444-000000000005), helpstring("the class")]
    coclass Thing {
        [default] interface IMore;
        interface ICustom;
        [default, source] dispinterface _IEvents;
    };
};
)";

// Parsed at the first call and kept in a static, so references and pointers into the description
// stay valid for the rest of the run.
const tlb::Library& library()
{
    static const idl::ParsedFile f = idl::parse(kLib, "reglib.idl");
    return f.library;
}

// Takes over the string: it is freed here, and the caller must not use it again.
std::string text(BSTR b)
{
    std::string s = fromBstr(b);
    SysFreeString(b);
    return s;
}

// Returns null when the id is not found, after recording a failure; otherwise the caller owns a
// reference. EXPECT is needed, as ASSERT cannot be used in a function that returns a value.
ITypeInfo* typeInfo(ITypeLib* lib, const GUID& id)
{
    ITypeInfo* info = nullptr;
    EXPECT_EQ(S_OK, lib->GetTypeInfoOfGuid(id, &info));
    return info;
}

}  // namespace

TEST(TypeLib, TypeInformationAnswersFromTheDescription)
{
    ITypeLib* lib = nullptr;
    ASSERT_EQ(S_OK, createTypeLib(library(), &lib));
    TLIBATTR* la = nullptr;
    ASSERT_EQ(S_OK, lib->GetLibAttr(&la));
    EXPECT_EQ(1, la->wMajorVerNum);
    EXPECT_EQ(2, la->wMinorVerNum);
    lib->ReleaseTLibAttr(la);

    ITypeInfo* more = typeInfo(lib, library().findInterface("IMore")->iid);
    ASSERT_NE(nullptr, more);
    // Names of the interface and its bases, in any letter case.
    EXPECT_EQ(5, testsupport::memberIdOf(more, "five"));
    // An id worked out from the declaration: the high half 0x6002 goes with IDual and 0x6003 with
    // IMore, one level further down, and the low half is the position. Five is 0 and Level 1,
    // hence 0x60020001; More comes first in IMore, hence 0x60030000.
    EXPECT_EQ(0x60020001, testsupport::memberIdOf(more, "LEVEL"));
    EXPECT_EQ(0x60030000, testsupport::memberIdOf(more, "More"));
    EXPECT_EQ(DISPID_UNKNOWN, testsupport::memberIdOf(more, "Nothing"));
    {
        std::u16string a = u"Five", b = u"second", c = u"third";
        OLECHAR* names[] = {a.data(), b.data(), c.data()};
        MEMBERID ids[3] = {};
        // The first name is the member, the rest are its parameters. One unknown name fails the
        // call, yet the ids that were found are still filled in.
        EXPECT_EQ(DISP_E_UNKNOWNNAME, more->GetIDsOfNames(names, 3, ids));
        EXPECT_EQ(5, ids[0]);
        EXPECT_EQ(1, ids[1]);  // the parameter's position
        EXPECT_EQ(DISPID_UNKNOWN, ids[2]);
    }
    TYPEATTR* ta = nullptr;
    ASSERT_EQ(S_OK, more->GetTypeAttr(&ta));
    EXPECT_EQ(TKIND_DISPATCH, ta->typekind);
    // Only More counts; what IMore inherits from IDual is not included.
    EXPECT_EQ(1, ta->cFuncs);
    EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FDUAL);
    more->ReleaseTypeAttr(ta);
    // No Invoke stub in a parsed description.
    int dummy = 0;
    // Id 5 belongs to the base interface and is found, so the missing stub is the error; 77 fails
    // earlier, at the lookup of the member.
    EXPECT_EQ(E_NOTIMPL, more->Invoke(&dummy, 5, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, more->Invoke(&dummy, 77, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr));
    more->Release();

    ITypeInfo* dual = typeInfo(lib, library().findInterface("IDual")->iid);
    FUNCDESC* fd = nullptr;
    // This is an index in declaration order, not a member id: Five is 0, the getter of Level 1 and
    // its setter 2.
    ASSERT_EQ(S_OK, dual->GetFuncDesc(1, &fd));
    EXPECT_EQ(INVOKE_PROPERTYGET, fd->invkind);
    EXPECT_TRUE(fd->wFuncFlags & FUNCFLAG_FHIDDEN);
    dual->ReleaseFuncDesc(fd);
    BSTR name = nullptr, doc = nullptr;
    ASSERT_EQ(S_OK, dual->GetDocumentation(5, &name, &doc, nullptr, nullptr));
    EXPECT_EQ("Five", text(name));
    EXPECT_EQ("five", text(doc));
    dual->Release();

    ITypeInfo* custom = typeInfo(lib, library().findInterface("ICustom")->iid);
    ASSERT_EQ(S_OK, custom->GetTypeAttr(&ta));
    EXPECT_EQ(TKIND_INTERFACE, ta->typekind);
    EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FRESTRICTED);
    custom->ReleaseTypeAttr(ta);
    custom->Release();

    // The enumeration's values, and the class's interfaces with their marks.
    ITypeInfo* mode = nullptr;
    // The library's types are numbered with the interfaces first, so the index just past them is
    // the enumeration.
    ASSERT_EQ(S_OK, lib->GetTypeInfo(static_cast<UINT>(library().interfaces.size()), &mode));
    const LONG values[] = {0, 1, -1};
    for (UINT k = 0; k < 3; ++k) {
        VARDESC* vd = nullptr;
        ASSERT_EQ(S_OK, mode->GetVarDesc(k, &vd));
        EXPECT_EQ(values[k], vd->lpvarValue->lVal);
        mode->ReleaseVarDesc(vd);
    }
    mode->Release();
    ITypeInfo* thing = typeInfo(lib, library().coclasses[0].clsid);
    ASSERT_EQ(S_OK, thing->GetTypeAttr(&ta));
    EXPECT_EQ(TKIND_COCLASS, ta->typekind);
    // Must hold before the loop below asks for three entries.
    ASSERT_EQ(3, ta->cImplTypes);
    thing->ReleaseTypeAttr(ta);
    const char* names[] = {"IMore", "ICustom", "_IEvents"};
    const int flags[] = {IMPLTYPEFLAG_FDEFAULT, 0, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE};
    for (UINT k = 0; k < 3; ++k) {
        // Not a valid flag value, so the 0 expected for ICustom must really have been written.
        int f = -1;
        EXPECT_EQ(S_OK, thing->GetImplTypeFlags(k, &f));
        EXPECT_EQ(flags[k], f);
        HREFTYPE ref = 0;
        // An implemented interface is reached in two steps: the index gives a reference handle,
        // and the handle gives the type information.
        ASSERT_EQ(S_OK, thing->GetRefTypeOfImplType(k, &ref));
        ITypeInfo* itf = nullptr;
        ASSERT_EQ(S_OK, thing->GetRefTypeInfo(ref, &itf));
        BSTR n = nullptr;
        itf->GetDocumentation(MEMBERID_NIL, &n, nullptr, nullptr, nullptr);
        EXPECT_EQ(names[k], text(n));
        itf->Release();
    }
    thing->Release();
    lib->Release();
}

TEST(TypeLib, RegisteredLibraryLoadsByIdAndVersionFromItsFile)
{
    testsupport::TempRegistryStore store;
    testsupport::TempDir dir("typelib");
    const std::string path = (dir.path / "reglib.tlb").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(path) << idl::print(library());

    ITypeLib* lib = nullptr;
    BSTR p = toBstr(path);
    ASSERT_EQ(S_OK, LoadTypeLib(p, &lib));
    BSTR helpDir = toBstr(dir.path.string());
    ASSERT_EQ(S_OK, RegisterTypeLib(lib, p, helpDir));
    SysFreeString(helpDir);
    SysFreeString(p);
    lib->Release();

    const std::string key = "TypeLib\\{22222222-2222-3333-4444-555555555555}\\1.2";
    std::string value;
    ASSERT_TRUE(detail::readClassValue(key, "", value));
    EXPECT_EQ("Registered lib", value);
    // Below the version come the language, 0 from lcid(0), and then the platform, whose default
    // value is the library's file.
    ASSERT_TRUE(detail::readClassValue(key + "\\0\\win32", "", value));
    EXPECT_EQ(path, value);
    ASSERT_TRUE(detail::readClassValue(key + "\\HELPDIR", "", value));
    EXPECT_EQ(dir.path.string(), value);
    ASSERT_TRUE(detail::readClassValue(key + "\\FLAGS", "", value));
    EXPECT_EQ("0", value);

    // A request for 1.0 or 1.2 finds 1.2; 1.3 and 2.0 find nothing.
    for (WORD minor : {0, 2}) {
        lib = nullptr;
        // The major version must match and the registered minor one be at least what is asked, so
        // 1.0 is served by 1.2. Language 0x409 is not registered; the library for language 0 is
        // found instead.
        ASSERT_EQ(S_OK, LoadRegTypeLib(library().libid, 1, minor, 0x409, &lib));
        ITypeInfo* more = typeInfo(lib, library().findInterface("IMore")->iid);
        EXPECT_EQ(5, testsupport::memberIdOf(more, "Five"));
        more->Release();
        lib->Release();
    }
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(library().libid, 1, 3, 0, &lib));
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(library().libid, 2, 0, 0, &lib));
    // The pointer still held the library released in the loop, so null here means the failed loads
    // cleared it.
    EXPECT_EQ(nullptr, lib);

    EXPECT_EQ(S_OK, UnRegisterTypeLib(library().libid, 1, 2, 0, SYS_WIN32));
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(library().libid, 1, 0, 0, &lib));
    // Unregistering the only version also removes the library's own key and leaves nothing under
    // TypeLib.
    EXPECT_EQ(std::vector<std::string>{}, detail::classSubKeys("TypeLib"));

    // A library of 64-bit Windows registers its file under win64.
    const std::string text64 = std::string(kLib).replace(std::string(kLib).find("lcid(0)"), 7, "lcid(0), win64");
    static const idl::ParsedFile lib64 = idl::parse(text64, "reglib64.idl");
    EXPECT_TRUE(lib64.library.win64);
    EXPECT_NE(std::string::npos, idl::print(lib64.library).find(", win64"));
    ASSERT_EQ(S_OK, createTypeLib(lib64.library, &lib));
    p = toBstr(path);
    ASSERT_EQ(S_OK, RegisterTypeLib(lib, p, nullptr));
    SysFreeString(p);
    lib->Release();
    ASSERT_TRUE(detail::readClassValue(key + "\\0\\win64", "", value));
    EXPECT_EQ(path, value);
    EXPECT_FALSE(detail::readClassValue(key + "\\0\\win32", "", value));
    // Loading finds the win64 entry when there is no win32 one. The file behind it is still the
    // one printed above.
    ASSERT_EQ(S_OK, LoadRegTypeLib(library().libid, 1, 0, 0, &lib));
    lib->Release();
    EXPECT_EQ(S_OK, UnRegisterTypeLib(library().libid, 1, 2, 0, SYS_WIN64));

    // A file that is not a library, or none at all.
    std::ofstream((dir.path / "junk.tlb").string()) << "library {";
    // The first file breaks off inside the library and the second does not exist; both give the
    // same error.
    for (const std::string& bad : {(dir.path / "junk.tlb").string(), (dir.path / "none.tlb").string()}) {
        BSTR b = toBstr(bad);
        EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadTypeLib(b, &lib));
        SysFreeString(b);
    }
}

TEST(TypeLib, EmbeddedLibraryIsFoundByTheFileThatHoldsIt)
{
    // The address of a function in this program tells which file holds the library, and 2 is its
    // resource number.
    const EmbeddedTypeLib embedded(reinterpret_cast<const void*>(&library), 2, library());
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    ITypeLib* lib = nullptr;
    // A backslash and a number after the file's path select the embedded library; the path alone
    // asks for number 1.
    BSTR p = toBstr(self + "\\2");
    ASSERT_EQ(S_OK, LoadTypeLib(p, &lib));
    BSTR name = nullptr;
    lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
    EXPECT_EQ("RegLib", text(name));
    lib->Release();
    hideEmbeddedTypeLibsForTesting(true);
    EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadTypeLib(p, &lib));
    // The switch outlasts the call, so turn it off again before the next lookup, which must fail
    // because of its number alone.
    hideEmbeddedTypeLibsForTesting(false);
    SysFreeString(p);
    p = toBstr(self);  // resource 1: none here
    EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadTypeLib(p, &lib));
    SysFreeString(p);
}
