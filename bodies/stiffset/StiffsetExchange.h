#pragma once

#include <string>
#include <vector>

class Vector;

namespace Rb {

class Stiffset;

// Exchange of a body's targets with other software. None throws: each
// returns false on failure and logs why at error level on "Stiffset".
//
// Text: one line per target in ascending id, "%lf\t" x y z i j k (a zero
// normal for a target without one) and the scale 1.0, then "\n".
bool exportToTxt(const Stiffset& body, std::string fileName);
// Reads the numbers as a stream, seven per target (fewer at the end: scale
// 1.0, and a zero normal below six); positions and normals divided by the
// scale, a scale of 0 refused.
bool importFromTxt(std::vector<Vector>& positions, std::vector<Vector>& normals,
                   std::string fileName);

// CSV: a header row "X", "Y", "Z", then the position of each target in
// ascending id with three decimals; every cell padded with blanks to its
// column's width and followed by ";".
bool exportToCsv(const Stiffset& body, std::string fileName);
// Appends the (X, Y, Z) of every data row, columns found by name.
bool importFromCsv(std::vector<Vector>& positions, std::string fileName);

}  // namespace Rb
