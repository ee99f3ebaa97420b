/*
 * Writes values as keyed records and finds them again by scanning the stream forward. The read
 * functions share findKeyLine, which stops after the first line that contains the key; nothing
 * rewinds, so records are to be read in the order they were written. A search that runs off the
 * end leaves the stream failed, and later reads give false until the caller clears it.
 */
#include "support/system/KeyedRecords.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "library/processing/math/MathError.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "support/system/TextLine.h"

namespace sys {

namespace {

// Longest record line, and longest rest of line skipped after array values.
const std::streamsize kLineSize = 512;
const std::streamsize kSkipSize = 300;

// Finds the next line holding the key; false at the end of the stream or on
// a line too long.
bool findKeyLine(std::istream& is, const std::string& key, std::string& line,
                 std::string::size_type& keyEnd)
{
    if (is.eof()) return false;
    char buffer[kLineSize];
    while (is.getline(buffer, kLineSize)) {
        line = buffer;
        dropCarriageReturn(line);
        // The key matches anywhere in the line: "Size" is also found in "MaxSize: 4", so a key
        // must not be part of an earlier line that is still unread.
        const auto found = line.find(key);
        if (found != std::string::npos) {
            keyEnd = found + key.size();
            return true;
        }
    }
    return false;
}

// The text after the key and its ": ", when anything remains.
bool findValue(std::istream& is, const std::string& key, std::string& rest)
{
    std::string line;
    std::string::size_type keyEnd = 0;
    if (!findKeyLine(is, key, line, keyEnd)) return false;
    // For "Count: 42" keyEnd is 5 and the value starts at 7. A record with an empty value ends
    // there, so it gives false and rest stays as it was.
    const auto start = keyEnd + 2;
    if (start >= line.size()) return false;
    rest = line.substr(start);
    return true;
}

template <class T>
bool parseValue(std::istream& is, const std::string& key, T& value, bool textual = false)
{
    std::string rest;
    if (!findValue(is, key, rest)) return false;
    std::istringstream text(rest);
    if (textual) text >> std::boolalpha;
    // Parsed into a local first, so the caller's value is unchanged on failure. Text after the
    // value is ignored: "42 mm" reads as the int 42.
    T parsed{};
    if (!(text >> parsed)) return false;
    value = parsed;
    return true;
}

bool skipRestOfLine(std::istream& is)
{
    char buffer[kSkipSize];
    // Takes the line end that operator>> leaves after the last array value, so the next search
    // starts on a fresh line. More than 299 characters make it fail.
    is.getline(buffer, kSkipSize);
    return !is.fail();
}

}  // namespace

void fwriteInt(std::ostream& os, const std::string& key, int value)
{
    os << key << ": " << value << std::endl;
}

void fwriteDouble(std::ostream& os, const std::string& key, double value)
{
    // Follows the stream's current precision: at the default of 6 significant digits, 3.14159265
    // is written as 3.14159.
    os << key << ": " << value << std::endl;
}

void fwriteBool(std::ostream& os, const std::string& key, bool value)
{
    os << key << ": " << std::boolalpha << value << std::endl;
}

void fwriteString(std::ostream& os, const std::string& key, const std::string& value)
{
    os << key << ": " << value << std::endl;
}

void fwriteVector(std::ostream& os, const std::string& key, const Vector& value)
{
    os << key << ": " << value << std::endl;
}

void fwriteMatrix(std::ostream& os, const std::string& key, const Matrix& value)
{
    os << key << ": " << value << std::endl;
}

bool freadInt(std::istream& is, const std::string& key, int& value)
{
    return parseValue(is, key, value);
}

bool freadDouble(std::istream& is, const std::string& key, double& value)
{
    return parseValue(is, key, value);
}

bool freadBool(std::istream& is, const std::string& key, bool& value)
{
    return parseValue(is, key, value, true);
}

bool freadString(std::istream& is, const std::string& key, std::string& value)
{
    return findValue(is, key, value);
}

bool freadVector(std::istream& is, const std::string& key, Vector& value)
{
    std::string line;
    std::string::size_type keyEnd = 0;
    if (!findKeyLine(is, key, line, keyEnd)) return false;
    const unsigned n = value.size();
    for (unsigned i = 0; i < n; ++i)
        if (!(is >> value[i])) MATH_THROW(" Read Vector Error ");
    return skipRestOfLine(is);
}

bool freadMatrix(std::istream& is, const std::string& key, Matrix& value)
{
    std::string line;
    std::string::size_type keyEnd = 0;
    if (!findKeyLine(is, key, line, keyEnd)) return false;
    // Filled row by row; values read before a failure stay in the matrix.
    const int rows = value.getRow();
    const int cols = value.getCol();
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (!(is >> value.at(i, j))) return false;
    return skipRestOfLine(is);
}

}  // namespace sys
