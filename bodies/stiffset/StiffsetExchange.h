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
// Replaces both lists by the file's targets, one per line: 3 to 7 numbers
// separated by blanks or tabs (below seven the scale is 1.0, below six the
// normal is zero), positions and normals divided by the scale; lines of
// blanks only are skipped. Any other line (fewer than 3 or more than 7
// numbers, other text, a scale of 0) refuses the whole file, and a refused or
// unreadable file leaves both lists as they were.
bool importFromTxt(std::vector<Vector>& positions, std::vector<Vector>& normals,
                   std::string fileName);

// CSV: a header row "X", "Y", "Z", then the position of each target in
// ascending id with three decimals; every cell padded with blanks to its
// column's width and followed by ";".
bool exportToCsv(const Stiffset& body, std::string fileName);
// Replaces the list by the (X, Y, Z) of every data row, columns found by
// name; a missing column or a cell that is not a number refuses the whole
// file, and a refused or unreadable file leaves the list as it was.
bool importFromCsv(std::vector<Vector>& positions, std::string fileName);

}  // namespace Rb
