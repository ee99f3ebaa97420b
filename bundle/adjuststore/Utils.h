#pragma once

#include <string>

#include "bundle/adjuststore/MdlColl.h"

class MatrixTH;

namespace log4cplus {
class Logger;
}

namespace bdl {

class Container;

// Text file of parameters, one line each: class name and id (each padded to
// 20), then every value in fixed notation with 10 decimals (padded to 15),
// every cell followed by the separator; lines end with a line feed.
void save3DFile(const std::string& fileName, const ParamsColl& params, char separator);

// Reads such a file into the container: cells split at any character of
// separators, blanks around cells and empty cells ignored, CR LF accepted.
// With reuse, an existing object of the same type and id is updated. Each
// object read is appended to objects. A line is checked whole (cells, finite
// values) before its object is created or changed.
void restore3DFile(const std::string& fileName, Container& container, ParamsColl& objects,
                   const std::string& separators, bool reuse);

// Moves the bundle into another frame: a point p becomes m (scale p), poses and
// rigid transformations follow so that every camera-frame point is scaled and
// every projection stays as it was.
void applyMatrixTH(Container& container, const MatrixTH& m, double scale);

// Every table of the container, in a fixed order.
void logAllData(const Container& container, log4cplus::Logger& logger, int level);

}  // namespace bdl
