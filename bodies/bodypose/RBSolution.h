/*
 * Declares the result of positioning one rigid body: a solution that owns one target object per
 * body target, and the status values explaining a missing or doubtful pose. The solution and its
 * targets hold the same estimated list, so a match is just an index into it. Callers set the body,
 * add estimated targets, match them by id, let filters record verdicts on the targets, then store
 * a pose and finally its RMS.
 */
#pragma once

#include <bitset>
#include <boost/shared_ptr.hpp>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"

namespace Rb {
class Stiffset;
}
namespace ocip {
class Target3DHistory;
}

namespace RbP {

// The estimated 3D targets of a frame, shared by the solutions and their targets.
using Target3DList = std::vector<boost::shared_ptr<ocip::Target3DHistory>>;

// Why a pose is missing or doubtful; the value is the bit number.
enum RbStatusItem {
    // Fewer than three targets are matched, whatever the filters said.
    NotEnoughIdentifiedTargets = 0,
    TargetToDetectNotIdentified = 1,
    // At least three are matched, but filters left fewer than three usable; never set by
    // updateStatusItems together with the previous count flag.
    NotEnoughTargetsForPose = 2,
    TargetToDetectFiltered = 3,
    // Set from outside through setStatusItem; updateStatusItems only clears it, when no pose
    // remains.
    BestFitRMSTooHigh = 4,
    TargetRejectedBy3DQuality = 5,
    // The values index a seven-bit set, so a further item also needs a wider set. Bits 0 and 1
    // together read as the number 3.
    TargetOutOfLimitPlans = 6
};

class RBSolution;
class RBSolOrientationFilter;

// One target of a rigid body inside a solution: the estimated target it is
// identified with, the filters applied since and per-camera measures.
// Angles in degrees.
class RBTarget {
public:
    RBTarget(boost::shared_ptr<Rb::Stiffset> pRB, boost::shared_ptr<Target3DList> pEstmTargets,
             int nRBTargetId);
    RBTarget(const RBTarget& other);
    RBTarget& operator=(const RBTarget& other);
    ~RBTarget();

    boost::shared_ptr<Rb::Stiffset> getRB();
    int getRBTarget() const;

    void setTarget3DIdx(unsigned int nIdx);
    void setNotIdentified();
    bool isIdentified() const;
    bool isOKForPoseComputation() const;
    unsigned int getTarget3DIdx() const;
    boost::shared_ptr<ocip::Target3DHistory> getTarget3D() const;
    bool isInLimitPlans() const;

    void applyFilter(const std::string& sFilter, bool bPassed);
    bool isFilterApplied(const std::string& sFilter) const;
    std::pair<bool, std::string> isFilteredAfterIdentification() const;
    std::vector<std::pair<std::string, bool>> getAppliedFilters() const;
    std::vector<bool> getFilteringResult(const std::string& sFilter) const;

    double getAngle(unsigned int nCam) const;
    void setError2D(unsigned int nCam, double dError);
    double getError2D(unsigned int nCam);
    void setError3D(double dError);
    double getError3D();

protected:
    // Kept from ordinary callers so that angles are written by the orientation filter, whose
    // recorded verdict getAngle requires.
    void setAngle(unsigned int nCam, double dAngle);

private:
    // RBSolution needs access to redirect the list pointer of copied targets.
    friend class RBSolution;
    friend class RBSolOrientationFilter;

    void checkIdentified(const char* message) const;

    // Must not exceed the size of the per-camera arrays below, since it is their only bound check.
    unsigned int _nNbCams = 2;
    boost::shared_ptr<Rb::Stiffset> _pRB;
    boost::shared_ptr<Target3DList> _pEstmTargets;
    int _nRBTargetId;
    // Meaningful only while _bIdentified is true; 0 is also a real index, so it cannot serve as a
    // marker for no match.
    unsigned int _nTarget3DIdx = 0;
    bool _bIdentified = false;
    bool _bFiltered = false;
    // Name of the first filter that failed the target, empty while none has.
    std::string _sRejectingFilter;
    std::vector<std::pair<std::string, bool>> _appliedFilters;
    double _angle[2] = {-1.0, -1.0};
    double _error2D[2] = {-1.0, -1.0};
    double _dError3D = -1.0;
};

// Result of positioning one rigid body in one frame: identified targets,
// pose (nominal body frame to measurement frame), best-fit RMS and status.
class RBSolution {
public:
    RBSolution();
    RBSolution(const RBSolution& other);
    RBSolution& operator=(const RBSolution& other);
    virtual ~RBSolution();

    void setRB(boost::shared_ptr<Rb::Stiffset> pRB);
    boost::shared_ptr<Rb::Stiffset> getRB() const;

    unsigned int addOpticalCenter(double x, double y, double z);
    unsigned int getNbOpticalCenters() const;
    void getOpticalCenter(unsigned int nIdx, double& x, double& y, double& z) const;

    unsigned int add3DTarget(boost::shared_ptr<ocip::Target3DHistory> pTarget);
    void clear3DTargets();
    unsigned int getNbEstmTargets() const;
    boost::shared_ptr<ocip::Target3DHistory> getEstmTarget(unsigned int nIdx) const;
    Target3DList getEstm3DTargetsList() const;

    void setCorrespEstmTarget(int nTargetId, unsigned int nEstmIdx);
    void resetCorrespEstmTarget(int nTargetId);
    void resetCorrespEstmTargets();
    bool hasCorrespEstmTarget(int nTargetId) const;
    unsigned int getCorrespEstmTargetIdx(int nTargetId) const;
    boost::shared_ptr<ocip::Target3DHistory> getCorrespEstmTarget(int nTargetId) const;

    boost::shared_ptr<RBTarget> getRBTarget(int nTargetId) const;
    std::vector<boost::shared_ptr<RBTarget>> getRBTargets() const;
    unsigned int getNbIdentifiedTargets() const;
    unsigned int getNbTargetsOKForPoseComputation() const;

    bool isPoseComputable() const;
    // Also gives the number of usable targets, which is partial when a target to detect is not
    // usable.
    bool isPoseComputable(unsigned int& nCount);
    void setPose(const MatrixTH& pose);
    void resetPose();
    bool isPoseInitialized() const;
    // The reference follows the stored matrix, so a later setPose changes what it shows.
    const MatrixTH& getPose() const;
    void setBestFitRMS(double dRMS);
    double getBestFitRMS() const;
    bool isPoseAvailableAndValid() const;

    void setStatusItem(RbStatusItem item, bool bOn);
    bool getStatusItem(RbStatusItem item) const;
    std::bitset<7> getStatusItems() const;
    void updateStatusItems();

    void getRbMeanGreyLevel(unsigned int& nCam0, unsigned int& nCam1);

private:
    void checkRB() const;
    // The target of that id; refuses an id with no target with `message`.
    const boost::shared_ptr<RBTarget>& targetOf(int nTargetId, const char* message) const;
    bool computable(unsigned int& nCount) const;
    void copyFrom(const RBSolution& other);

    boost::shared_ptr<Rb::Stiffset> _pRB;
    // Never empty after construction, and the same object that the targets in _targets hold;
    // replacing it alone would leave them reading another list.
    boost::shared_ptr<Target3DList> _pEstmTargets;
    std::vector<Vector> _opticalCenters;
    // Keyed by body target id, one entry per id listed by the body at the last setRB.
    std::map<int, boost::shared_ptr<RBTarget>> _targets;
    MatrixTH _pose;
    // Says whether _pose and _dBestFitRMS may be read; their values are not wiped when it turns
    // false.
    bool _bPoseInitialized = false;
    double _dBestFitRMS = -1.0;
    std::bitset<7> _statusItems;
};

}  // namespace RbP
