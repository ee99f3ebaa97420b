// IDL-lite descriptions under arbitrary bytes, read as LoadTypeLib reads a
// type-library file (no imports) and as the generator reads one (imports
// served: "base.idl" a fixed file, "self.idl" the input itself). Every
// failure is the reader's ParseError, "<file>:<line>: <what>"; a library that
// reads prints as a text that reads back to the same print.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "platform/com/IdlLite.h"

namespace {

using fuzzinput::check;
namespace idl = com::idl;

const char* const kBase = R"(
[uuid(99999999-2222-3333-4444-000000000001), dual, oleautomation]
interface IBase : IDispatch {
    HRESULT Ping([in] long n, [out, retval] BSTR* text);
};
enum SHARED { ONE = 1 };
)";

// Reads `text`; answers whether it read, traps on any other failure.
bool reads(const std::string& text, const std::string& name, const idl::ImportLoader& loader,
           idl::ParsedFile& out)
{
    try {
        out = idl::parse(text, name, loader);
        return true;
    } catch (const idl::ParseError& e) {
        check(std::string(e.what()).rfind(e.file + ":" + std::to_string(e.line) + ": ", 0) == 0);
        return false;
    }
}

void roundTrip(const idl::ParsedFile& file)
{
    if (!file.hasLibrary) return;
    const std::string once = idl::print(file.library);
    idl::ParsedFile back;
    check(reads(once, "printed.idl", {}, back));
    check(idl::print(back.library) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    idl::ParsedFile alone;
    if (reads(text, "fuzz.tlb", {}, alone)) roundTrip(alone);
    const idl::ImportLoader loader = [&text](const std::string& import, std::string& body,
                                             std::string& name) {
        if (import == "base.idl") body = kBase;
        else if (import == "self.idl") body = text;
        else return false;
        name = import;
        return true;
    };
    idl::ParsedFile imported;
    if (reads(text, "fuzz.idl", loader, imported)) roundTrip(imported);
    return 0;
}
