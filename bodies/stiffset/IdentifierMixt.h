#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <map>
#include <vector>

#include "bodies/stiffset/Identifier.h"
#include "bodies/stiffset/IdentifierPendra.h"

namespace Rb {

class Stiffset;

// Divides the rigid bodies between the distance identifier (few targets) and
// the histogram identifier (more targets than the threshold, or than the
// points of the frame), and routes every query to the one that holds the
// body. Bodies are named by their index in the vector given here. Refusals
// raise IdentifierError; those of the two identifiers pass through.
class IdentifierMixt {
public:
    IdentifierMixt();
    IdentifierMixt(const IdentifierMixt&) = delete;
    IdentifierMixt& operator=(const IdentifierMixt&) = delete;
    ~IdentifierMixt();

    // Takes effect at the next initFromNominalTargets.
    void setNbTargetThreshold(unsigned int threshold) { _uNbTargetThreshold = threshold; }
    unsigned int getNbTargetThreshold() const { return _uNbTargetThreshold; }
    void setDistThreshold(double threshold);
    double getDistThreshold() const;
    // No angle reaches either identifier: no effect, and 0.0.
    void setAngleThreshold(double) {}
    double getAngleThreshold() const { return 0.0; }
    void clearIdentifiedTargets();

    void initFromNominalTargets(std::vector<boost::shared_ptr<Stiffset>>* rigidBodies);
    // Moves the bodies with more targets than points to the histogram
    // identifier for this frame, the others to the distance identifier.
    void initFromEstmTargets(const std::vector<double*>& targets);
    void doIt();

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

private:
    // Loads both identifiers; toHistogram[r] tells where body r goes.
    void distribute(const std::vector<bool>& toHistogram);
    template <class Call>
    auto route(unsigned int rb, Call call) const;

    Identifier _distance;
    IdentifierPendra _histogram;
    uint32_t _uNbTargetThreshold = 20;
    std::map<unsigned int, unsigned int> _mHistogramIndex;
    std::map<unsigned int, unsigned int> _mDistanceIndex;
    std::vector<boost::shared_ptr<Stiffset>> _vRbs;
};

}  // namespace Rb
