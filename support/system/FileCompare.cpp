/*
 * Reads both files in step and stops at the first differing line; they match only if both end in
 * the same pass, so "a" with a line break differs from a bare "a".
 */
#include "support/system/FileCompare.h"

#include <fstream>

#include "support/system/SystemError.h"
#include "support/system/TextLine.h"

namespace sys {

bool compareFileContent(const std::string& pathA, const std::string& pathB)
{
    std::ifstream a(pathA);
    if (!a.is_open()) SYS_THROW("Can't open file " + pathA);
    std::ifstream b(pathB);
    if (!b.is_open()) SYS_THROW("Can't open file " + pathB);

    std::string lineA, lineB;
    while (a.good() && b.good()) {
        std::getline(a, lineA);
        std::getline(b, lineB);
        dropCarriageReturn(lineA);
        dropCarriageReturn(lineB);
        if (lineA != lineB) return false;
    }
    return a.eof() && b.eof();
}

}  // namespace sys
