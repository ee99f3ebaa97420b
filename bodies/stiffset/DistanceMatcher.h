#pragma once

class DistanceMatcherImpl;

// Matching engine of the histogram identifier, built once per rigid body from
// its nominal points (x, y, z floats). match() answers, for every estimated
// point, the index of the nominal point it is, or -1, from distances alone:
// every triangle of estimated points votes for the point correspondences of
// the nominal triangles whose three sides agree within the tolerance, and
// only the correspondences consistent with the largest match survive. An
// ambiguous point ends the matching with no match ("Ambiguous." on standard
// output). Point sets of more than 32767 points match nothing.
//
// Not copyable; match() rewrites the engine's workspace, so one engine serves
// one caller at a time.
class DistanceMatcher {
public:
    DistanceMatcher(int count, const float* coords, unsigned int minimum);
    DistanceMatcher(const DistanceMatcher&) = delete;
    DistanceMatcher& operator=(const DistanceMatcher&) = delete;
    ~DistanceMatcher();

    // Same unit as the points; 0.5 until set.
    void setTolerance(float tolerance);
    // result receives count entries. 0 when at least the minimum number of
    // points matched, else 1.
    int match(int count, const float* coords, int* result);

private:
    friend struct DistanceMatcherProbe;  // tests read the votes of the last match

    DistanceMatcherImpl* _pImpl;
};
