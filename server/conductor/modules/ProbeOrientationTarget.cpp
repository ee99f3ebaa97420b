/*
 * Reads a probe trajectory, a text table of target orientations, and tracks how far the measuring
 * has got. The stream operator turns lines into targets through fromString, and a malformed line
 * raises instead of being skipped. A target judges a measured orientation by how far two points
 * land from where its own orientation puts them. addMeasure works through the targets in file
 * order.
 */
#include "server/conductor/modules/ProbeOrientationTarget.h"

#include <log4cplus/logger.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>

#include "library/processing/math/MatrixR.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"

namespace {

[[noreturn]] void raiseTrajectory(int line, const std::string& text)
{
    throw Error(line, __FILE__, text, &g_conductorLogger, log4cplus::ERROR_LOG_LEVEL);
}

// Empty fields are dropped, so "5;;1" yields two fields and a run of separators acts as one.
std::vector<std::string> splitTrajectoryFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == ';' || c == '\t') {
            if (!field.empty()) fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

// A number from the first to the last character, in the C locale's notation.
double trajectoryDouble(const std::string& field)
{
    const char* begin = field.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    // strtod skips leading blanks and stops at the first foreign character, so both are tested
    // here: " 1" and "1mm" are refused, as is an empty field.
    if (end == begin || *end != '\0' || std::isspace(static_cast<unsigned char>(field[0])))
        raiseTrajectory(__LINE__, "Bad number in probe trajectory: " + field);
    return value;
}

int trajectoryInt(const std::string& field)
{
    const char* begin = field.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || *end != '\0' || errno == ERANGE ||
        std::isspace(static_cast<unsigned char>(field[0])) || value > 2147483647L ||
        value < -2147483647L - 1)
        raiseTrajectory(__LINE__, "Bad count in probe trajectory: " + field);
    return static_cast<int>(value);
}

Vector trajectoryPoint(double x, double y, double z)
{
    Vector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

}  // namespace

void ProbeOrientationTester::add3DPoint(double x, double y, double z)
{
    _points.push_back(trajectoryPoint(x, y, z));
}

void ProbeOrientationTester::clear3DPoints()
{
    _points.clear();
}

// The tolerance is a length in the points' unit: a point 100 from the origin, turned by 1 degree
// about an axis at right angles to it, moves by about 1.75. A turn about the line through a point
// and the origin leaves that point in place, so one point can't show every difference. Without
// points the result is true.
bool ProbeOrientationTester::testOrientation(const Euler& a, const Euler& b) const
{
    const MatrixR ra(a), rb(b);
    for (const Vector& p : _points) {
        const Vector d = ra * p - rb * p;
        // Written so that a NaN distance does not fail.
        if (d.length() > _tolerance) return false;
    }
    return true;
}

ProbeOrientationTarget::ProbeOrientationTarget()
    : nbMeasures(0), orientation(0.0, 0.0, 0.0), point1(3), point2(3), tolerance(0.0)
{
}

// Fields are the count, three angles, two points and the tolerance; further ones are ignored.
// nbMeasures is assigned before the other numbers are parsed, so a raise can leave the target
// partly filled.
bool ProbeOrientationTarget::fromString(const std::string& line)
{
    if (line.empty() || line[0] == ';') return false;
    const std::vector<std::string> fields = splitTrajectoryFields(line);
    if (fields.size() < 11)
        raiseTrajectory(__LINE__, "Probe trajectory line with fewer than 11 fields: " + line);
    double v[10];
    nbMeasures = trajectoryInt(fields[0]);
    for (int i = 0; i < 10; ++i) v[i] = trajectoryDouble(fields[i + 1]);
    orientation = Euler(v[0], v[1], v[2]);
    point1 = trajectoryPoint(v[3], v[4], v[5]);
    point2 = trajectoryPoint(v[6], v[7], v[8]);
    tolerance = v[9];
    return true;
}

bool ProbeOrientationTarget::testOrientation(const Euler& measured) const
{
    ProbeOrientationTester tester;
    tester.add3DPoint(point1[0], point1[1], point1[2]);
    tester.add3DPoint(point2[0], point2[1], point2[2]);
    tester.setTolerance(tolerance);
    return tester.testOrientation(measured, orientation);
}

ProbeOrientationTarget& ProbeOrientationTargetsColl::operator[](unsigned int index)
{
    if (index >= size())
        raiseTrajectory(
            __LINE__,
            "ProbeOrientationTargetsColl::operator[]: invalid index (greater than collection size");
    return _targets[index];
}

const ProbeOrientationTarget& ProbeOrientationTargetsColl::operator[](unsigned int index) const
{
    if (index >= size())
        raiseTrajectory(
            __LINE__,
            "ProbeOrientationTargetsColl::operator[]: invalid index (greater than collection size");
    return _targets[index];
}

unsigned int ProbeOrientationTargetsColl::getNbMeasures() const
{
    unsigned int n = _nbMeasuresInCurTarget;
    for (unsigned int i = 0; i < _curTargetIdx && i < size(); ++i)
        n += static_cast<unsigned int>(_targets[i].nbMeasures);
    return n;
}

unsigned int ProbeOrientationTargetsColl::getNbWholeRequestedMeasures() const
{
    unsigned int n = 0;
    for (const auto& t : _targets) n += static_cast<unsigned int>(t.nbMeasures);
    return n;
}

// With counts 3 and 2, the third call moves to target 1 and zeroes the counter; after the fourth,
// getNbMeasures gives 3 + 1 = 4. The fifth passes the end, and later calls do nothing.
void ProbeOrientationTargetsColl::addMeasure()
{
    if (_curTargetIdx >= size()) return;
    if (static_cast<int>(++_nbMeasuresInCurTarget) >= _targets[_curTargetIdx].nbMeasures) {
        _nbMeasuresInCurTarget = 0;
        ++_curTargetIdx;
    }
}

void ProbeOrientationTargetsColl::resetMeasures()
{
    _curTargetIdx = 0;
    _nbMeasuresInCurTarget = 0;
}

std::istream& operator>>(std::istream& in, ProbeOrientationTargetsColl& coll)
{
    coll.resetMeasures();
    coll._targets.clear();
    std::string line;
    // The first line is discarded whatever it holds, so targets start on the second.
    std::getline(in, line);
    while (in && !in.eof()) {
        // A last line without a newline is still parsed, as getline then sets eof but not fail.
        // With a final newline the extra read fails, so a failed stream afterwards is normal.
        if (!std::getline(in, line)) break;
        // Otherwise a blank line with a Windows ending would not count as empty and would raise,
        // as would a tolerance followed by the '\r'.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ProbeOrientationTarget target;
        if (target.fromString(line)) coll._targets.push_back(target);
    }
    return in;
}
