// Input files of the settings tool under arbitrary bytes: byte 0 chooses the
// setting name, byte 1 the input and output types, the rest is the file.
// `PrefTool -s <name> -i in -T <type> -o out -t <type>` ends with 0 or -1;
// when it writes "out", the tool reads that back and writes it again byte
// for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/PrefToolFuzz.h"

namespace {

using preftoolfuzz::check;

const char* const kNames[] = {
    "AllOptions",        "ombrelOptions",  "LangOptions",       "stereoCalibOptions",
    "2DOptions",         "RFOptions",      "3DOptions",         "MonitorOptions",
    "SettingsInterface", "SIFonctionnality", "SITargetsTracking", "SIImagePreview",
    "SIAllSettings",     "CommonSettings", "HdwSettings",       "User",
    "OSP",
};
const char* const kTypes[] = {"bin", "xml", "txt"};

std::vector<std::string> convert(const std::string& name, const std::string& from,
                                 const std::string& inType, const std::string& to,
                                 const std::string& outType)
{
    return {"-s", name, "-i", from, "-T", inType, "-o", to, "-t", outType};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const std::string name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
    const std::string inType = kTypes[data[1] % 3], outType = kTypes[(data[1] / 3) % 3];
    preftoolfuzz::writeFile("in", data + 2, size - 2);
    const int first = preftoolfuzz::run(convert(name, "in", inType, "out", outType));
    if (first == 0 && preftoolfuzz::exists("out")) {
        const std::string once = preftoolfuzz::readFile("out");
        check(preftoolfuzz::run(convert(name, "out", outType, "again", outType)) == 0);
        check(preftoolfuzz::readFile("again") == once);
    }
    preftoolfuzz::clear();
    return 0;
}
