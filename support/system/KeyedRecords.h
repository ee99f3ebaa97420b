#pragma once

#include <iosfwd>
#include <string>

class Vector;
class Matrix;

namespace sys {

// Keyed text records, one per key: key, ": ", the value, line end. Vectors and
// matrices take the numeric library's stream form (their values on the lines
// that follow the key line).
void fwriteInt(std::ostream& os, const std::string& key, int value);
void fwriteDouble(std::ostream& os, const std::string& key, double value);
// Leaves the stream in textual boolean form.
void fwriteBool(std::ostream& os, const std::string& key, bool value);
void fwriteString(std::ostream& os, const std::string& key, const std::string& value);
void fwriteVector(std::ostream& os, const std::string& key, const Vector& value);
void fwriteMatrix(std::ostream& os, const std::string& key, const Matrix& value);

// Reads on to the first line (at most 511 characters) that contains the key
// and reads the value that starts 2 characters after it; false when there is
// none or it does not parse. Each read consumes the lines up to its record.
bool freadInt(std::istream& is, const std::string& key, int& value);
bool freadDouble(std::istream& is, const std::string& key, double& value);
bool freadBool(std::istream& is, const std::string& key, bool& value);
// The rest of the line, untrimmed.
bool freadString(std::istream& is, const std::string& key, std::string& value);
// As many values as the object already holds, from the lines after the key
// line; the caller sizes it first. A value that does not parse raises
// MathError " Read Vector Error " for a vector and gives false for a matrix.
bool freadVector(std::istream& is, const std::string& key, Vector& value);
bool freadMatrix(std::istream& is, const std::string& key, Matrix& value);

}  // namespace sys
