#pragma once

#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <map>
#include <vector>

class DistanceMatcher;

namespace Rb {

class Stiffset;

// Histogram identifier: one DistanceMatcher per rigid body, at most one
// solution per body, and none when the matching is ambiguous, gives one
// nominal target two points, misses the minimum or a target to detect.
// Bodies, solutions and nominal targets (rigid body target index k, the k-th
// target in ascending id) are named as in the distance identifier; points
// are kept as floats. Refusals raise IdentifierError. One object serves one
// thread at a time.
class IdentifierPendra {
public:
    IdentifierPendra();
    IdentifierPendra(const IdentifierPendra&) = delete;
    IdentifierPendra& operator=(const IdentifierPendra&) = delete;
    ~IdentifierPendra();

    // Replaces the bodies and their engines; the results of an earlier doIt
    // are dropped.
    void initFromNominalTargets(std::vector<boost::shared_ptr<Stiffset>>* rigidBodies);
    void initFromEstmTargets(const std::vector<double*>& targets);
    void doIt();

    void setDistThreshold(double threshold);
    double getDistThreshold() const { return _dDistThreshold; }
    // No angle reaches this identifier: no effect, and 0.0.
    void setAngleThreshold(double) {}
    double getAngleThreshold() const { return 0.0; }
    // No effect: every doIt replaces the results.
    void clearIdentifiedTargets() {}

    unsigned int getNbSolutions(unsigned int rb) const;
    void getIdentifiedTargets(unsigned int rb, unsigned int sol, std::vector<int>& out) const;
    void getIdentifiedTargets(unsigned int rb, std::vector<std::vector<int>>& out) const;
    void getIdentifiedCouples(unsigned int rb, unsigned int sol, std::map<int, int>& out) const;
    void getIdentifiedCouples(unsigned int rb, std::vector<std::map<int, int>>& out) const;
    int getCorrespNominTarget(unsigned int rb, unsigned int sol, unsigned int estm) const;
    void getCorrespNominTarget(unsigned int rb, unsigned int sol, unsigned int estm,
                               int& out) const;
    void getCorrespNominTarget(unsigned int rb, unsigned int estm, std::vector<int>& out) const;
    int getCorrespEstmTarget(unsigned int rb, unsigned int sol, unsigned int target) const;
    void getCorrespEstmTarget(unsigned int rb, unsigned int sol, unsigned int target,
                              int& out) const;
    void getCorrespEstmTarget(unsigned int rb, unsigned int target, std::vector<int>& out) const;
    void getNbIdentifiedTargets(unsigned int rb, std::vector<unsigned int>& out) const;

protected:
    void displayResult();

private:
    void checkBody(unsigned int rb) const;
    void checkSolution(unsigned int rb, unsigned int sol, const char* message) const;
    void checkEstimated(unsigned int estm) const;
    void checkTarget(unsigned int rb, unsigned int target) const;
    int nominalOf(unsigned int rb, unsigned int sol, unsigned int estm) const;

    std::vector<boost::shared_ptr<DistanceMatcher>> _vMatchers;
    std::vector<boost::shared_array<float>> _vNominalCoords;
    double _dDistThreshold = 1.0;
    std::vector<std::vector<int>> _vNominalIds;
    std::vector<std::vector<bool>> _vTargetsToDetect;
    std::vector<float> _vEstmCoords;
    uint32_t _nbEstm = 0;
    std::vector<std::vector<std::vector<int>>> _vResults;
};

}  // namespace Rb
