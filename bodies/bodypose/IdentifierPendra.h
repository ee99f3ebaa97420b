#pragma once

#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <memory>
#include <vector>

class DistanceMatcher;
namespace Rb {
class Stiffset;
}
namespace ocip {
class Target3DHistory;
}

namespace RbP {

class PoseComputer;
class RBSolModifier;
class RBSolution;

// Identifies the targets of one rigid body among a frame's estimated targets
// through the distance-matching engine in one call, then computes the pose of
// its solution and runs the dot-product filter on it. Fed like the tree
// identifier.
class IdentifierPendra {
public:
    IdentifierPendra();
    virtual ~IdentifierPendra();
    IdentifierPendra(const IdentifierPendra&) = delete;
    IdentifierPendra& operator=(const IdentifierPendra&) = delete;

    unsigned int addOpticalCenter(double x, double y, double z);
    unsigned int getNbOpticalCenters() const;
    void getOpticalCenter(unsigned int index, double& x, double& y, double& z) const;
    void setDistThreshold(double threshold);
    double getDistThreshold() const;
    void setRB(boost::shared_ptr<Rb::Stiffset> pRB);
    boost::shared_ptr<Rb::Stiffset> getRB() const;
    unsigned int add3DTarget(boost::shared_ptr<ocip::Target3DHistory> pTarget);
    void clear3DTargets();
    unsigned int getNb3DTargets() const;
    boost::shared_ptr<ocip::Target3DHistory> get3DTarget(unsigned int index) const;

    void doIt();
    const RBSolution& getSolution() const;
    RBSolution& getSolution();

protected:
    // A new engine for the solution's rigid body, given the tolerance.
    void onRenewDistanceMatcher();

    boost::shared_ptr<RBSolution> _pSolution;
    double _dDistThreshold = 1.0;
    std::vector<int> _nominalIds;
    std::unique_ptr<DistanceMatcher> _pMatcher;
    boost::shared_array<float> _nominalCoords;
};

// Settings of a robust identification, kept as a plain value: copies share
// the pointers and duplicate the rest. Only the orientation criterion has an
// operation.
class RobustIdentifier {
public:
    // Empty, numbers 0, criterion off.
    RobustIdentifier();
    RobustIdentifier(const RobustIdentifier& other);
    RobustIdentifier& operator=(const RobustIdentifier& other);
    ~RobustIdentifier();

    void activateOrientationCriterion(bool bActive);

protected:
    std::vector<boost::shared_ptr<Rb::Stiffset>> _rigidBodies;
    std::vector<std::vector<RBSolution>> _solutions;
    double _dDistThreshold = 0.0;
    double _dAngleThreshold = 0.0;
    double _dRmsThreshold = 0.0;
    double _dOrientationThreshold = 0.0;
    double _dConfusionThreshold = 0.0;
    uint32_t _nMaxSolutions = 0;
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> _targets;
    uint32_t _nMinTargets = 0;
    boost::shared_ptr<PoseComputer> _pPoseComputer;
    boost::shared_ptr<RBSolModifier> _pFilter;
    bool _bOrientationCriterion = false;
};

}  // namespace RbP
