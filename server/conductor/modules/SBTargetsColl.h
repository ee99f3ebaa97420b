#pragma once

#include <boost/array.hpp>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// One target of a scale-bar trajectory: two cubic boxes where the two ends of
// a scale bar are to be held, and the number of measures to take there.
// Centres and edges are in the sensor's central reference frame, in the unit
// of its 3D points. The field order is the checksum's.
struct SBTarget {
    std::int32_t _nNbMeasures = 0;
    std::int32_t _nAxis = 0;  // 0 "X", 1 "Y", 2 "Z"
    std::int32_t _aBox1Center[3] = {0, 0, 0};
    std::int32_t _aBox2Center[3] = {0, 0, 0};
    std::int32_t _nBox1Size = 0;
    std::int32_t _nBox2Size = 0;

    // Parses one target line into a fresh target: false for an empty line, a
    // comment (";") and a line with fewer than ten fields; a field that is not
    // exactly a number raises ConductorError.
    bool fromString(const std::string& line);
    // Axis, centres and edges equal; the number of measures is not compared.
    bool isGeometryIdentical(const SBTarget& other) const;
    // Inside the cube of half-extent ceil(edge / 2), bounds included.
    bool isPtInsideBox1(double x, double y, double z) const;
    bool isPtInsideBox2(double x, double y, double z) const;
    // The bar's ends in the two boxes, either way round.
    bool isSBInside(double x1, double y1, double z1, double x2, double y2, double z2) const;
};

// A scale-bar trajectory: the calibration volume, the targets in file order,
// the stored checksum, and the cursor a running calibration moves through it.
class SBTargetsColl {
public:
    SBTargetsColl();

    // Reads a trajectory file's text; a conversion error or a missing header
    // line raises ConductorError, leaving the collection partly filled.
    friend std::istream& operator>>(std::istream& is, SBTargetsColl& coll);

    unsigned int size() const { return static_cast<unsigned int>(_vTargets.size()); }
    SBTarget& operator[](unsigned int i) { return _vTargets[i]; }
    const SBTarget& operator[](unsigned int i) const { return _vTargets[i]; }

    unsigned int getCurTargetIdx() const { return _nCurTargetIdx; }
    unsigned int getNbMeasuresInCurTarget() const { return _nCurMeasures; }
    // One accepted measure at the current target; moves on when the target has
    // its count. Raises "_nCurTargetIdx < size()" past the last target.
    void addMeasure();
    void resetMeasures();
    // Measures taken so far, and those the whole trajectory asks for.
    unsigned int getNbMeasures() const;
    unsigned int getNbWholeRequestedMeasures() const;

    bool getAdded() const { return _bAdded; }
    void resetAdded() { _bAdded = false; }

    void setLongestObsFirst(bool first) { _bLongestObsFirst = first; }
    // Index of the longer observation of the last measure: 0 or 1.
    unsigned int getLongestObs() const { return _bLongestObsFirst ? 0u : 1u; }

    void setUserVolume(boost::array<double, 10> volume) { _aUserVolume = volume; }
    boost::array<double, 10> getUserVolume() const { return _aUserVolume; }

    // Accepts only 3; raises "nId == 3" otherwise, keeping the held id.
    void setProductId(unsigned char id);
    unsigned char getProductId() const { return _nProductId; }

    unsigned short getChecksum() const { return _nChecksum; }
    // CRC-16/IBM of the volume (ten binary64) and of each target (ten int32,
    // the axis last), all little-endian; the header lines are not covered.
    unsigned short computeChecksum() const;

private:
    std::vector<SBTarget> _vTargets;
    std::uint32_t _nCurTargetIdx = 0;
    std::uint32_t _nCurMeasures = 0;
    bool _bAdded = false;
    bool _bLongestObsFirst = true;
    boost::array<double, 10> _aUserVolume;
    std::uint8_t _nProductId = 3;
    std::uint16_t _nChecksum = 0;
};
