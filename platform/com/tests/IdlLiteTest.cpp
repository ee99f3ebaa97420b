/*
 * Feeds IDL text to the parser and checks the library model it builds, the text printed from that
 * model, the errors for bad input, and the generator program that writes a header from IDL files.
 * The parser tests work on strings in memory, with a callback standing in for the file system
 * where imports are needed. The generator test writes real files to a temporary directory and runs
 * the program as a child process. Both use kBase, once as an import and once as a file of its own.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/com/IdlLite.h"
#include "testing/ChildProcess.h"
#include "testing/TestSupport.h"

using namespace com;

namespace {

// Mixes custom, dual and dispatch-only interfaces, accessor pairs with and without explicit ids,
// and enumerators with and without values. Automatic ids come from a method's position in its
// interface, so inserting or moving a method here changes the numbers expected below.
const char* const kFile = R"(// a small library
import "base.idl";
[uuid(11111111-2222-3333-4444-555555555555), version(2.3), lcid(1033), helpstring("Test \"lib\" ")]
library TestLib
{
    importlib("stdole2.tlb");
    enum COLOUR { RED, GREEN = 5, BLUE, DARK = -1 };

    [uuid(11111111-2222-3333-4444-000000000001), oleautomation, restricted]
    interface ICustom : IUnknown {
        HRESULT First();
        [propget] HRESULT Value([out, retval] long* pVal);
        [propput] HRESULT Value([in] long newVal);
        HRESULT Third([in] IBase* base, [out] double* x);
    };
    [uuid(11111111-2222-3333-4444-000000000002), dual, oleautomation, hidden]
    interface IOuter : IDispatch {
        [id(7), helpstring("seven ")] HRESULT Seven([in] double X, [in, optional] VARIANT* I);
        HRESULT Second([in] COLOUR c, [out, retval] BSTR* text);
        [propput, id(3)] HRESULT Both([in] VARIANT_BOOL v);
        [propget, id(3), hidden] HRESULT Both([out, retval] VARIANT_BOOL* v);
        /* index 4 */ HRESULT Fifth();
    };
    [uuid(11111111-2222-3333-4444-000000000003), dual]
    interface IDeeper : IOuter {
        [propget] HRESULT Name([out, retval] BSTR* pVal);
    };
    [uuid(11111111-2222-3333-4444-000000000004)]
    dispinterface _IEvents {
        [id(1)] void Fired([in] long n);
    };
    [uuid(11111111-2222-3333-4444-000000000005), helpstring("A class"), noncreatable]
    coclass Thing {
        [default] interface IDeeper;
        interface IProvideClassInfo2;
        [default, source] dispinterface _IEvents;
    };
};
)";

const char* const kBase = R"(
[uuid(99999999-2222-3333-4444-000000000001), dual, oleautomation]
interface IBase : IDispatch {
    HRESULT Ping();
};
enum SHARED { ONE = 1 };
)";

idl::ParsedFile parseTestFile(const std::string& text = kFile)
{
    // The callback gets the name written in the import and fills in the text and the file name to
    // report for it. Returning false says that the import cannot be found.
    return idl::parse(text, "test.idl", [](const std::string& import, std::string& body, std::string& name) {
        if (import != "base.idl") return false;
        body = kBase;
        name = "base.idl";
        return true;
    });
}

// The reference points into lib, so the library has to outlive it. The interface must exist, while
// an index past its members throws from at().
const tlb::Member& member(const tlb::Library& lib, const std::string& itf, size_t index)
{
    return lib.findInterface(itf)->members.at(index);
}

}  // namespace

TEST(IdlLite, ParsesALibraryWithItsImportsAndGivesTheAutomaticIds)
{
    const idl::ParsedFile f = parseTestFile();
    const tlb::Library& lib = f.library;
    ASSERT_TRUE(f.hasLibrary);
    EXPECT_EQ("TestLib", lib.name);
    EXPECT_EQ("{11111111-2222-3333-4444-555555555555}", guidText(lib.libid));
    EXPECT_EQ(2, lib.major);
    EXPECT_EQ(3, lib.minor);
    EXPECT_EQ(1033u, lib.lcid);
    EXPECT_EQ("Test \"lib\" ", lib.help);
    EXPECT_EQ(std::vector<std::string>{"stdole2.tlb"}, lib.importlibs);
    // The imported definitions are copied in; only the file's own are its own.
    ASSERT_NE(nullptr, lib.findInterface("IBase"));
    EXPECT_EQ(0u, f.own.count("IBase"));
    EXPECT_EQ(1u, f.own.count("IOuter"));

    // Custom: 0x6001 + slot; a property's accessors share the first's id.
    EXPECT_EQ(0x60010000, member(lib, "ICustom", 0).id);
    // The two Value accessors sit in slots 1 and 2 and share the id of slot 1. The second still
    // uses up its slot, so Third gets 0x60010003, not 0x60010002.
    EXPECT_EQ(0x60010001, member(lib, "ICustom", 1).id);
    EXPECT_EQ(0x60010001, member(lib, "ICustom", 2).id);
    EXPECT_EQ(0x60010003, member(lib, "ICustom", 3).id);
    // Below IDispatch 0x6002, one level further 0x6003; explicit ids stay.
    EXPECT_EQ(7, member(lib, "IOuter", 0).id);
    // Seven has an explicit id but still occupies slot 0, which makes Second slot 1. Fifth
    // likewise counts the four methods before it and ends in 4.
    EXPECT_EQ(0x60020001, member(lib, "IOuter", 1).id);
    EXPECT_EQ(3, member(lib, "IOuter", 2).id);
    EXPECT_EQ(3, member(lib, "IOuter", 3).id);
    EXPECT_EQ(0x60020004, member(lib, "IOuter", 4).id);
    EXPECT_EQ(0x60030000, member(lib, "IDeeper", 0).id);
    EXPECT_EQ(0x60020000, member(lib, "IBase", 0).id);

    const tlb::Member& seven = member(lib, "IOuter", 0);
    EXPECT_EQ("seven ", seven.help);
    ASSERT_EQ(2u, seven.params.size());
    EXPECT_EQ("VARIANT*", seven.params[1].type);
    EXPECT_EQ(unsigned(tlb::ParamIn | tlb::ParamOptional), seven.params[1].flags);
    EXPECT_EQ(unsigned(tlb::ParamOut | tlb::ParamRetval), member(lib, "IOuter", 1).params[1].flags);
    EXPECT_TRUE(member(lib, "IOuter", 3).hidden);
    EXPECT_EQ(tlb::MemberKind::PropGet, member(lib, "IOuter", 3).kind);
    EXPECT_EQ(unsigned(tlb::Dual | tlb::OleAutomation | tlb::Hidden), lib.findInterface("IOuter")->flags);
    EXPECT_EQ(unsigned(tlb::OleAutomation | tlb::Restricted), lib.findInterface("ICustom")->flags);
    // A dispinterface is marked by its keyword alone; the sample gives it no dual or oleautomation
    // attribute.
    EXPECT_EQ(unsigned(tlb::PureDispatch), lib.findInterface("_IEvents")->flags);
    EXPECT_EQ("void", member(lib, "_IEvents", 0).result);

    ASSERT_EQ(2u, lib.enums.size());  // the file's and the imported one
    const auto& colour = lib.enums[0].name == "COLOUR" ? lib.enums[0] : lib.enums[1];
    ASSERT_EQ(4u, colour.values.size());
    EXPECT_EQ(0, colour.values[0].value);
    EXPECT_EQ(5, colour.values[1].value);
    // BLUE has no value of its own and continues from GREEN: 5 + 1 = 6.
    EXPECT_EQ(6, colour.values[2].value);
    EXPECT_EQ(-1, colour.values[3].value);

    ASSERT_EQ(1u, lib.coclasses.size());
    const tlb::CoClass& thing = lib.coclasses[0];
    EXPECT_TRUE(thing.noncreatable);
    ASSERT_EQ(3u, thing.interfaces.size());
    EXPECT_TRUE(thing.interfaces[0].isDefault);
    EXPECT_FALSE(thing.interfaces[0].isSource);
    EXPECT_TRUE(thing.interfaces[2].isDefault && thing.interfaces[2].isSource);
    // A standard interface a class names joins the library.
    ASSERT_NE(nullptr, lib.findInterface("IProvideClassInfo2"));
    // The sample gives no uuid for this interface, so the id has to come from what the parser
    // itself knows of standard interfaces.
    EXPECT_EQ("{A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851}", guidText(lib.findInterface("IProvideClassInfo2")->iid));
}

TEST(IdlLite, FileFormParsesBackToTheSameLibrary)
{
    const tlb::Library a = parseTestFile().library;
    const std::string text = idl::print(a);
    // No import callback is passed, so the printed text has to contain the imported IBase and
    // SHARED itself.
    const tlb::Library b = idl::parse(text, "form.tlb").library;
    // Equal text alone would not reveal something that print leaves out both times, so the fields
    // are also compared one by one below.
    EXPECT_EQ(text, idl::print(b));
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.libid, b.libid);
    ASSERT_EQ(a.interfaces.size(), b.interfaces.size());
    for (size_t i = 0; i < a.interfaces.size(); ++i) {
        const tlb::Interface& x = a.interfaces[i];
        const tlb::Interface* y = b.findInterface(x.name);
        ASSERT_NE(nullptr, y) << x.name;
        EXPECT_EQ(x.iid, y->iid);
        EXPECT_EQ(x.base, y->base);
        EXPECT_EQ(x.flags, y->flags);
        ASSERT_EQ(x.members.size(), y->members.size());
        for (size_t k = 0; k < x.members.size(); ++k) {
            EXPECT_EQ(x.members[k].id, y->members[k].id) << x.name << "::" << x.members[k].name;
            EXPECT_EQ(x.members[k].help, y->members[k].help);
            EXPECT_EQ(x.members[k].hidden, y->members[k].hidden);
            ASSERT_EQ(x.members[k].params.size(), y->members[k].params.size());
            for (size_t p = 0; p < x.members[k].params.size(); ++p) {
                EXPECT_EQ(x.members[k].params[p].type, y->members[k].params[p].type);
                EXPECT_EQ(x.members[k].params[p].flags, y->members[k].params[p].flags);
            }
        }
    }
}

// Strings with line breaks, carriage returns, quotes and backslashes: read
// with C's escapes, printed back to a text that reads the same.
TEST(IdlLite, StringsWithLineBreaksAndEscapesPrintBack)
{
    // Escapes are doubled for C++: \\n reaches the parser as a backslash and an n. In a\\\nbreak
    // it sees a backslash followed by a real line break, which reads as a line break and is not
    // dropped as a C line continuation would be.
    const std::string text = "[uuid(11111111-2222-3333-4444-555555555555), helpstring(\"two\\nlines\\r, a "
                             "\\\"quote\\\", a \\\\ and a\\\nbreak\")]\nlibrary L {\n};\n";
    const tlb::Library a = idl::parse(text, "escapes.idl").library;
    EXPECT_EQ(a.help, "two\nlines\r, a \"quote\", a \\ and a\nbreak");
    const std::string printed = idl::print(a);
    const tlb::Library b = idl::parse(printed, "escapes.tlb").library;
    EXPECT_EQ(b.help, a.help);
    EXPECT_EQ(idl::print(b), printed);
    EXPECT_EQ(idl::quote("a\nb\r\"\\"), "\"a\\nb\\r\\\"\\\\\"");
}

TEST(IdlLite, BadInputIsReportedWithTheFileAndLine)
{
    struct Case {
        const char* text;
        int line;
        const char* what;
    };
    const Case cases[] = {
        {"[uuid(11111111-2222-3333-4444-000000000001)]\ninterface I : IUnknown {\n  HRESULT F(\n};", 4,
         "expected"},
        {"[uuid(11111111-2222-3333-4444-000000000001), frobnicate]\ninterface I : IUnknown {};", 1,
         "unknown interface attribute 'frobnicate'"},
        {"[uuid(11111111-2222-3333-4444-000000000001)]\ninterface I : IDispatch {\n  [id(4)] HRESULT A();\n"
         "  [id(4)] HRESULT B();\n};",
         4, "dispatch id 0x00000004 of I::B is already used by A"},
        {"[uuid(11111111-2222-3333-4444-000000000001)]\ninterface I : IUnknown {};\n"
         "[uuid(11111111-2222-3333-4444-000000000001)]\ninterface J : IUnknown {};",
         4, "is already used by I"},
        {"[uuid(11111111-2222-3333-4444-000000000001)]\ninterface I : INowhere {};", 2, "unknown interface INowhere"},
        {"interface I : IUnknown {};", 1, "interface I has no uuid"},
        {"[uuid(not-a-guid)]\ninterface I : IUnknown {};", 1, "bad uuid"},
        {"enum E { A, A };", 1, "enumerator A used twice"},
        {"\n\n/* never closed", 3, "unterminated comment"},
        {"[uuid(11111111-2222-3333-4444-000000000001)]\ninterface I : IUnknown {\n HRESULT F([retval] long* x);\n};", 3,
         "retval needs out"},
        // A standard interface of the file's own: its base chain would come
        // back to it.
        {"[uuid(11111111-2222-3333-4444-555555555555)]\nlibrary L {\n"
         "  [uuid(11111111-2222-3333-4444-000000000001)]\n  dispinterface IUnknown { };\n};",
         4, "interface IUnknown redefines a standard interface"},
        {"[uuid(11111111-2222-3333-4444-555555555555)]\nlibrary L {\n"
         "  [uuid(11111111-2222-3333-4444-000000000001)]\n  interface IUnknown : IDispatch { };\n};",
         4, "interface IUnknown redefines a standard interface"},
        {"[uuid(11111111-2222-3333-4444-000000000001)]\ninterface IDispatch : IUnknown {};", 2,
         "interface IDispatch redefines a standard interface"},
        {"[uuid(11111111-2222-3333-4444-000000000001)]\ninterface IConnectionPoint : IDispatch {};", 2,
         "interface IConnectionPoint redefines a standard interface"},
        {"[uuid(11111111-2222-3333-4444-000000000001)]\ninterface A : B {};\n"
         "[uuid(11111111-2222-3333-4444-000000000002)]\ninterface B : A {};",
         2, "interface A derives from itself"},
    };
    for (const Case& c : cases) {
        try {
            idl::parse(c.text, "bad.idl");
            // Reached only if nothing was thrown. It records the failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "parsed: " << c.text;
        } catch (const idl::ParseError& e) {
            EXPECT_EQ("bad.idl", e.file);
            EXPECT_EQ(c.line, e.line) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.what)) << e.what();
            // Position 0 means that the message begins with the prefix, for example "bad.idl:4: ".
            EXPECT_EQ(0u, std::string(e.what()).find("bad.idl:" + std::to_string(c.line) + ": ")) << e.what();
        }
    }
    // A member id that collides with its base's.
    const char* inherited = "[uuid(11111111-2222-3333-4444-000000000001)]\ninterface I : IDispatch {\n"
                            "  [id(1)] HRESULT A();\n};\n[uuid(11111111-2222-3333-4444-000000000002)]\n"
                            "interface J : I {\n  [id(1)] HRESULT B();\n};";
    // J adds id 1 while I, its base, already uses it, so ids have to be unique along the whole
    // chain.
    EXPECT_THROW(idl::parse(inherited, "bad.idl"), idl::ParseError);
}

TEST(IdlLite, GeneratorFailsTheBuildWithTheFileAndLineOfBadInput)
{
    testsupport::TempDir dir("idl-lite");
    {
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before the generator reads them.
        std::ofstream((dir.path / "ok.idl").string()) << kBase;
        std::ofstream((dir.path / "bad.idl").string()) << "import \"ok.idl\";\n\n"
                                                         "[uuid(99999999-2222-3333-4444-000000000001)]\n"
                                                         "interface IOther : IUnknown {};\n";
        // Two files that import each other.
        std::ofstream((dir.path / "loop.idl").string()) << "import \"loop2.idl\";\n";
        std::ofstream((dir.path / "loop2.idl").string()) << "\nimport \"loop.idl\";\n";
    }
    const std::string out = (dir.path / "out").string();
    // Runs the generator on a file named relative to --root and returns its exit code with its
    // output. The three output paths share one prefix, so each run aims at the same files.
    auto run = [&](const std::string& file) {
        testsupport::ChildProcess child({IDL_LITE, file, "--root", dir.path.string(), "--header", out + "_i.h",
                                         "--source", out + "_i.cpp", "--tlb", out + ".tlb"});
        const int code = child.waitExit(testsupport::ChildProcess::Limit(20000));
        return std::make_pair(code, child.output());
    };
    const auto bad = run("bad.idl");
    EXPECT_EQ(1, bad.first);
    // The whole output is compared: the file name must appear without the temporary directory, and
    // no other line may be printed.
    EXPECT_EQ("bad.idl:4: uuid {99999999-2222-3333-4444-000000000001} of IOther is already used by IBase\n",
              bad.second);

    const auto loop = run("loop.idl");
    EXPECT_EQ(1, loop.first);
    EXPECT_EQ("loop2.idl:2: the import of \"loop.idl\" comes back to loop.idl\n", loop.second);

    const auto good = run("ok.idl");
    // On failure the generator's own output is shown, which tells why it refused the file.
    EXPECT_EQ(0, good.first) << good.second;
    std::ifstream header(out + "_i.h");
    std::stringstream text;
    text << header.rdbuf();
    // Declarations in slot order, the ids, an Invoke stub per dispatch interface.
    EXPECT_NE(std::string::npos, text.str().find("struct IBase : IDispatch {\n    virtual HRESULT Ping() = 0;"));
    // Only the first three fields of the uuid are matched; the layout of the last eight bytes is
    // left open.
    EXPECT_NE(std::string::npos, text.str().find("inline constexpr IID IID_IBase{0x99999999, 0x2222, 0x3333,"));
    EXPECT_NE(std::string::npos, text.str().find("enum SHARED : LONG {\n    ONE = 1,\n};"));
    // IBase derives from IDispatch, so it gets a stub.
    EXPECT_NE(std::string::npos, text.str().find("HRESULT IBase_Invoke(void* self, DISPID id"));
}
