#pragma once

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/TypeLibDesc.h"

// IDL-lite, our small interface-definition language (a subset of the usual
// one): `import "file.idl";`, `library` (attributes uuid, version, lcid,
// helpstring, and ours: win64 for a library of 64-bit Windows) with
// `importlib("...")`;
// `interface` (attributes uuid, dual, oleautomation, hidden, restricted,
// helpstring, object, nonextensible) and `dispinterface`; members with id(n),
// propget/propput/propputref, hidden, restricted and helpstring, parameters
// with in/out/retval/optional; `enum`; `coclass` (helpstring, noncreatable)
// listing interfaces marked default and source. Comments: // and /* */.
//
// A library holds the file's own definitions and copies of every interface
// and enumeration of the files it imports. Members without id(n) get the
// automatic ids: 0x60000000 + (depth << 16) + their slot index in their
// interface, where the depth of IUnknown is 0 and of IDispatch 1 (so 0x6001
// for custom interfaces, 0x6002 below IDispatch, 0x6003 one level further);
// the accessors of one property share the id of the first.
namespace com::idl {

// "<file>:<line>: <what>".
struct ParseError : std::runtime_error {
    ParseError(const std::string& file, int line, const std::string& what);
    std::string file;
    int line;
};

struct ParsedFile {
    tlb::Library library;
    bool hasLibrary = false;
    std::vector<std::string> imports;  // as written in import "..."
    std::set<std::string> own;         // names of the file's own interfaces and enumerations
};

// Finds an imported file: its text, and its name for errors; throws
// ParseError (or answers false) when it is not there.
using ImportLoader = std::function<bool(const std::string& import, std::string& text, std::string& name)>;

// Throws ParseError for a text that does not parse, an unknown base, a uuid
// or a dispatch id used twice. Without a loader, imports are only recorded.
ParsedFile parse(const std::string& text, const std::string& fileName,
                 const ImportLoader& loadImport = {});

// The file form of a library: IDL-lite text that parses back to it (every
// dispatch id written out).
std::string print(const tlb::Library& library);

// `text` in double quotes, with '"' and '\\' escaped by a backslash and line
// breaks and carriage returns written "\\n" and "\\r" (the form of strings in
// IDL-lite and in C++).
std::string quote(const std::string& text);

// The standard interfaces a library may name without defining them
// (IUnknown, IDispatch, class information, connection points, ...): null for
// another name.
const tlb::Interface* standardInterface(const std::string& name);

}  // namespace com::idl
