/*
 * Reads a trajectory of measuring targets from text, tests positions against the two cubes of a
 * target, and counts the measures taken through the list. The stream operator takes four header
 * lines (title, product id, volume, checksum) and then one target per line through parseTarget(),
 * raising with field and line number on a bad number. addMeasure() walks the list by moving
 * _nCurTargetIdx and _nCurMeasures, which getNbMeasures() turns back into a total. The checksum
 * read is only stored; computeChecksum() works one out from the loaded data for the caller to
 * compare.
 */
#include "server/conductor/modules/SBTargetsColl.h"

#include <charconv>
#include <cstring>
#include <istream>
#include <limits>
#include <system_error>

#include "server/conductor/ConductorLog.h"
#include "server/conductor/modules/TrajectoryCrc.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "SBTargetsColl"

namespace {

// Fields separated by runs of ';' or tab; no empty field at either end.
std::vector<std::string> splitFields(const std::string& line)
{
    // Runs of separators collapse, so "5;;X" gives "5" and "X": a value left blank shifts the
    // later ones to the left instead of keeping its place.
    std::vector<std::string> fields;
    std::string::size_type pos = 0;
    while (pos < line.size()) {
        const auto begin = line.find_first_not_of(";\t", pos);
        if (begin == std::string::npos) break;
        auto end = line.find_first_of(";\t", begin);
        if (end == std::string::npos) end = line.size();
        fields.push_back(line.substr(begin, end - begin));
        pos = end;
    }
    return fields;
}

// Where a field sits, for the conversion error; line 0 when unknown.
struct FieldPlace {
    const char* name;
    unsigned int field;  // from 1
    unsigned int line;   // from 1
};

[[noreturn]] void badNumber(const std::string& text, const FieldPlace& at)
{
    std::string message = "Bad number \"" + text + "\" for " + at.name + " (field " +
                          std::to_string(at.field) + ")";
    if (at.line) message += " on line " + std::to_string(at.line);
    CONDUCTOR_THROW(message);
}

// The whole field as a number in the C locale: no blanks, no sign '+', in
// range of T.
template <class T>
T toNumber(const std::string& text, const FieldPlace& at)
{
    T value{};
    const char* first = text.data();
    const char* last = first + text.size();
    const auto result = std::from_chars(first, last, value);
    // from_chars stops at the first character it cannot use, so the end pointer is compared as
    // well: "12 " or "12a" would otherwise pass as 12.
    if (text.empty() || result.ec != std::errc() || result.ptr != last) badNumber(text, at);
    return value;
}

template <class T>
T toInteger(const std::string& text, const FieldPlace& at)
{
    const long long value = toNumber<long long>(text, at);
    // The range is tested in long long before the narrowing, so 256 for an 8-bit field raises
    // instead of becoming 0. T must therefore be a type whose limits fit in long long.
    if (value < static_cast<long long>(std::numeric_limits<T>::min()) ||
        value > static_cast<long long>(std::numeric_limits<T>::max()))
        badNumber(text, at);
    return static_cast<T>(value);
}

// Fills a zero target from one line; false for a line to skip.
bool parseTarget(const std::string& line, unsigned int lineNo, SBTarget& target)
{
    // This table and numeric below run in parallel and follow the file's column order. The axis
    // slot is null because that column holds a letter and is handled apart.
    static const char* const names[10] = {
        "number of measures", "axis",           "box 1 centre x", "box 1 centre y",
        "box 1 centre z",     "box 1 edge",     "box 2 centre x", "box 2 centre y",
        "box 2 centre z",     "box 2 edge"};
    // File order: measures, axis, centre 1, edge 1, centre 2, edge 2.
    std::int32_t* const numeric[10] = {&target._nNbMeasures, nullptr,
                                       &target._aBox1Center[0], &target._aBox1Center[1],
                                       &target._aBox1Center[2], &target._nBox1Size,
                                       &target._aBox2Center[0], &target._aBox2Center[1],
                                       &target._aBox2Center[2], &target._nBox2Size};
    // Clears what an earlier line left behind. When the function returns false, the target may
    // still hold the fields converted so far, so the caller should use it only on true.
    target = SBTarget();
    if (line.empty() || line[0] == ';') return false;
    const std::vector<std::string> fields = splitFields(line);
    // Each field is converted as it comes, so a bad number counts even on a
    // line too short to keep; the first field is always looked at.
    for (unsigned int k = 0; k < 10; ++k) {
        // A line made only of separators has no fields, so its first one is converted as empty
        // text and raises.
        const std::string text = k < fields.size() ? fields[k] : std::string();
        if (k == 1) {
            // One capital letter anywhere in the field is enough, and X is looked for before Y and
            // Z. A field with none of them raises nothing and leaves the axis at its initial
            // value.
            if (text.find('X') != std::string::npos)
                target._nAxis = 0;
            else if (text.find('Y') != std::string::npos)
                target._nAxis = 1;
            else if (text.find('Z') != std::string::npos)
                target._nAxis = 2;
        } else {
            *numeric[k] = toInteger<std::int32_t>(text, {names[k], k + 1, lineNo});
        }
        // "5;X;10" stops here after its third field and is skipped. Fields beyond the tenth are
        // ignored.
        if (k + 1 < 10 && k + 1 >= fields.size()) return false;
    }
    return true;
}

// One line without its end (LF, or CR LF); false at the end of the stream.
bool readLine(std::istream& is, std::string& line)
{
    if (!std::getline(is, line)) return false;
    // Files written with CR LF would otherwise leave a '\r' on the last field, which toNumber()
    // would refuse.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void readHeaderLine(std::istream& is, std::string& line, unsigned int lineNo)
{
    if (!readLine(is, line)) CONDUCTOR_THROW("Missing line " + std::to_string(lineNo));
}

void appendLe(std::vector<unsigned char>& bytes, std::uint64_t bits, int count)
{
    // Shifting the value instead of copying memory gives the same byte order on any host: 258 in
    // four bytes becomes 02 01 00 00.
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

void appendInt32(std::vector<unsigned char>& bytes, std::int32_t value)
{
    appendLe(bytes, static_cast<std::uint32_t>(value), 4);
}

}  // namespace

bool SBTarget::fromString(const std::string& line) { return parseTarget(line, 0, *this); }

// The number of measures is left out on purpose of the name: two targets that differ only in it
// compare as identical. Boxes are compared by position, so swapping box 1 and box 2 makes a
// difference.
bool SBTarget::isGeometryIdentical(const SBTarget& other) const
{
    for (int i = 0; i < 3; ++i)
        if (_aBox1Center[i] != other._aBox1Center[i] || _aBox2Center[i] != other._aBox2Center[i])
            return false;
    return _nAxis == other._nAxis && _nBox1Size == other._nBox1Size &&
           _nBox2Size == other._nBox2Size;
}

namespace {

// Half-extent of an edge: half of it, rounded up for an odd edge.
bool isInCube(const std::int32_t centre[3], std::int32_t edge, double x, double y, double z)
{
    // An edge of 5 gives 2 + 1 = 3, so a cube centred at 10 spans 7 to 13, faces included. Halving
    // before adding avoids the overflow that edge + 1 would risk at the top of the range.
    const double h = static_cast<double>(edge / 2 + (edge % 2 != 0 ? 1 : 0));
    const double p[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        const double c = static_cast<double>(centre[i]);
        // Written as a negated "inside" test so that a NaN coordinate, for which every comparison
        // is false, counts as outside.
        if (!(c - h <= p[i] && p[i] <= c + h)) return false;
    }
    return true;
}

}  // namespace

bool SBTarget::isPtInsideBox1(double x, double y, double z) const
{
    return isInCube(_aBox1Center, _nBox1Size, x, y, z);
}

bool SBTarget::isPtInsideBox2(double x, double y, double z) const
{
    return isInCube(_aBox2Center, _nBox2Size, x, y, z);
}

// The two ends may come in either order, but each must lie in a different box's cube; both in box
// 1 alone is not enough.
bool SBTarget::isSBInside(double x1, double y1, double z1, double x2, double y2,
                          double z2) const
{
    return (isPtInsideBox1(x1, y1, z1) && isPtInsideBox2(x2, y2, z2)) ||
           (isPtInsideBox1(x2, y2, z2) && isPtInsideBox2(x1, y1, z1));
}

SBTargetsColl::SBTargetsColl() { _aUserVolume.fill(0.0); }

// The collection is changed as the lines are read, so after an exception it holds a mixture of old
// and new values. The loop ends on a failed getline, which leaves failbit set on the stream even
// after a complete read.
std::istream& operator>>(std::istream& is, SBTargetsColl& coll)
{
    coll._vTargets.clear();
    coll._nCurTargetIdx = 0;
    coll._nCurMeasures = 0;

    std::string line;
    readHeaderLine(is, line, 1);  // title
    readHeaderLine(is, line, 2);
    coll._nProductId = toInteger<std::uint8_t>(line, {"product id", 1, 2});
    readHeaderLine(is, line, 3);
    // A line starting with ';' leaves the volume as it was. A line with fewer values than the
    // array replaces only the leading ones, and surplus values are ignored.
    if (line.empty() || line[0] != ';') {
        const std::vector<std::string> fields = splitFields(line);
        if (fields.empty()) badNumber("", {"volume value 1", 1, 3});
        for (std::size_t k = 0; k < fields.size() && k < coll._aUserVolume.size(); ++k) {
            const std::string name = "volume value " + std::to_string(k + 1);
            coll._aUserVolume[k] = toNumber<double>(
                fields[k], {name.c_str(), static_cast<unsigned int>(k + 1), 3});
        }
    }
    readHeaderLine(is, line, 4);
    coll._nChecksum = toInteger<std::uint16_t>(line, {"checksum", 1, 4});

    // Counts skipped lines too, so the number in an error matches the line in the file.
    for (unsigned int lineNo = 5; readLine(is, line); ++lineNo) {
        SBTarget target;
        if (parseTarget(line, lineNo, target)) coll._vTargets.push_back(target);
    }
    return is;
}

// Records one measure and moves on when the current target has enough. With targets asking for 2
// and 1, three calls lead to index 0 with 1 measure, then index 1 with 0, then index 2 with 0; a
// fourth call raises.
void SBTargetsColl::addMeasure()
{
    if (_nCurTargetIdx >= _vTargets.size()) CONDUCTOR_THROW("_nCurTargetIdx < size()");
    ++_nCurMeasures;
    _bAdded = true;
    // A target that asks for no measure is left at its first one.
    if (static_cast<long long>(_nCurMeasures) >= _vTargets[_nCurTargetIdx]._nNbMeasures) {
        _nCurMeasures = 0;
        ++_nCurTargetIdx;
    }
}

// Restarts the walk from the first target; the targets themselves are kept.
void SBTargetsColl::resetMeasures()
{
    _nCurTargetIdx = 0;
    _nCurMeasures = 0;
}

unsigned int SBTargetsColl::getNbMeasures() const
{
    // Finished targets count with the number they asked for. With targets of 2, 1 and 3 and four
    // measures taken, the index is 2 and the current count 1, giving 1 + 2 + 1 = 4.
    unsigned int n = _nCurMeasures;
    for (std::uint32_t i = 0; i < _nCurTargetIdx && i < _vTargets.size(); ++i)
        n += static_cast<unsigned int>(_vTargets[i]._nNbMeasures);
    return n;
}

unsigned int SBTargetsColl::getNbWholeRequestedMeasures() const
{
    unsigned int n = 0;
    for (const SBTarget& t : _vTargets) n += static_cast<unsigned int>(t._nNbMeasures);
    return n;
}

void SBTargetsColl::setProductId(unsigned char id)
{
    if (id != 3) CONDUCTOR_THROW("nId == 3");
    _nProductId = id;
}

// Covers the volume and the targets, not the title, product id or stored checksum. The byte
// sequence is part of the result: the edges follow both centres and the axis comes last, unlike
// the column order of the file, and reordering would change the sum for the same data.
unsigned short SBTargetsColl::computeChecksum() const
{
    std::vector<unsigned char> bytes;
    // Eight bytes for each volume value and ten 4-byte integers for each target.
    bytes.reserve(8 * _aUserVolume.size() + 40 * _vTargets.size());
    for (double v : _aUserVolume) {
        std::uint64_t bits;
        // The bit pattern of the double is summed, not its text, so values that print alike can
        // still give different checksums.
        std::memcpy(&bits, &v, sizeof bits);
        appendLe(bytes, bits, 8);
    }
    for (const SBTarget& t : _vTargets) {
        appendInt32(bytes, t._nNbMeasures);
        for (std::int32_t c : t._aBox1Center) appendInt32(bytes, c);
        for (std::int32_t c : t._aBox2Center) appendInt32(bytes, c);
        appendInt32(bytes, t._nBox1Size);
        appendInt32(bytes, t._nBox2Size);
        appendInt32(bytes, t._nAxis);
    }
    return trajectoryCrc16(bytes.data(), bytes.size());
}
