#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "library/processing/math/Euler.h"
#include "library/processing/math/Vector.h"

// Compares two orientations by turning reference points with each: they
// match when every pair of turned copies is within the tolerance (in the
// unit of the points).
class ProbeOrientationTester {
public:
    void add3DPoint(double x, double y, double z);
    void clear3DPoints();
    void setTolerance(double tolerance) { _tolerance = tolerance; }
    double getTolerance() const { return _tolerance; }
    // |R(a) p - R(b) p| <= tolerance for every point; a NaN distance passes.
    bool testOrientation(const Euler& a, const Euler& b) const;

private:
    std::vector<Vector> _points;
    double _tolerance;
};

// One orientation of a probe trajectory and the measures to take in it.
struct ProbeOrientationTarget {
    ProbeOrientationTarget();

    // False for an empty line or a ";" comment; otherwise reads the 11
    // fields (count, three angles in rad, point1, point2, tolerance)
    // separated by ";" or tabs. Raises Error for a malformed line.
    bool fromString(const std::string& line);
    bool testOrientation(const Euler& measured) const;

    int nbMeasures;
    Euler orientation;
    Vector point1;
    Vector point2;
    double tolerance;
};

// A probe trajectory (".tvtj" file): its targets in file order and the
// progress through them.
class ProbeOrientationTargetsColl {
public:
    unsigned int size() const { return static_cast<unsigned int>(_targets.size()); }
    // Raises Error for an index not below size().
    ProbeOrientationTarget& operator[](unsigned int index);
    const ProbeOrientationTarget& operator[](unsigned int index) const;

    unsigned int getCurTargetIdx() const { return _curTargetIdx; }
    unsigned int getNbMeasuresInCurTarget() const { return _nbMeasuresInCurTarget; }
    unsigned int getNbMeasures() const;
    unsigned int getNbWholeRequestedMeasures() const;
    // Not to be called once every target has its measures.
    void addMeasure();
    void resetMeasures();

    // Header line dropped, then one target per line; raises on a bad line.
    friend std::istream& operator>>(std::istream& in, ProbeOrientationTargetsColl& coll);

private:
    std::vector<ProbeOrientationTarget> _targets;
    unsigned int _curTargetIdx = 0;
    unsigned int _nbMeasuresInCurTarget = 0;
};
