// 3D point files under arbitrary bytes. Byte 0 chooses the separators and
// whether existing objects are reused; the rest is the file. Every failure
// must be an Error of the libraries or boost's bad_lexical_cast; the objects
// read save to a file that reads back to as many objects.
#include <boost/lexical_cast.hpp>
#include <string>

#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/Utils.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "platform/mishap/Error.h"

namespace {

using fuzzinput::check;

const char* const kSeparators[] = {";", "; ", ",\t", " "};

const fuzzinput::Folder& folder()
{
    static const fuzzinput::Folder f("points");
    return f;
}

// Reads the file; false when it is refused as the libraries say.
bool readPoints(const std::string& file, bdl::Container& container, bdl::ParamsColl& objects,
                const std::string& separators, bool reuse)
{
    try {
        bdl::restore3DFile(file, container, objects, separators, reuse);
        return true;
    } catch (const Error&) {
    } catch (const boost::bad_lexical_cast&) {
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    if (size == 0) return 0;
    const std::string separators = kSeparators[data[0] & 3];
    const bool reuse = data[0] & 4;
    const std::string input = folder().file("input.txt");
    fuzzinput::writeBytes(input, data + 1, size - 1);
    bdl::Container container;
    bdl::ParamsColl objects;
    if (!readPoints(input, container, objects, separators, reuse)) return 0;

    const std::string once = folder().file("once.txt");
    bdl::save3DFile(once, objects, separators[0]);
    bdl::Container again;
    bdl::ParamsColl back;
    // Ids written once each: a reuse read of a file naming one id twice
    // lists it twice, and the copy then holds it twice too.
    check(readPoints(once, again, back, separators, true));
    check(back.size() == objects.size());
    return 0;
}
