#pragma once

#include <boost/shared_ptr.hpp>
#include <vector>

#include "targets/triangulation/Target3D.h"

namespace Rb {
class Stiffset;
}
namespace ocip {
class Target3DHistory;
}

namespace RbP {

class PoseComputer;
class RBSolPoseComputer;
class RBSolution;

// Positions rigid bodies in a frame of triangulated targets: the rough pass
// identifies each body's targets (one solution per body, in order), cleans
// redundant identifications, computes a first pose and marks the blobs and
// 3D targets it used; the accurate pass refines the solutions through the
// distance filter, the rough pose, the orientation filter, the accurate pose
// computer and the best-fit RMS check. Copies share every pointer, the rough
// pose modifier included.
class RbPositionning {
public:
    RbPositionning();
    ~RbPositionning();
    RbPositionning(const RbPositionning& other);
    RbPositionning& operator=(const RbPositionning& other);

    void setRoughDistThreshold(double threshold);
    double getRoughDistThreshold() const;
    void setAccurateDistThreshold(double threshold);
    double getAccurateDistThreshold() const;
    void setAccuratePoseComputer(boost::shared_ptr<PoseComputer> pPoseComputer);

    unsigned int addRb(boost::shared_ptr<Rb::Stiffset> pRB);
    unsigned int getRbCount() const;
    boost::shared_ptr<Rb::Stiffset> getRb(unsigned int index) const;
    void clearRbs();

    void addCameraOpticalCenter(const ocip::Dot3D& center);
    unsigned int getCamerasCount() const;
    ocip::Dot3D getCameraOpticalCenter(unsigned int index) const;
    void clearCameraOpticalCenters();

    void addEstm3DTarget(const boost::shared_ptr<ocip::Target3DHistory>& pTarget);
    unsigned int getEstm3DTargetsCount();
    const boost::shared_ptr<ocip::Target3DHistory>& getEstm3DTarget(unsigned int index) const;
    void clearEstm3DTargets();

    void roughProcess(std::vector<boost::shared_ptr<RBSolution>>& solutions);
    void accurateProcess(std::vector<boost::shared_ptr<RBSolution>>& solutions);

protected:
    void checkBodiesAndTargets() const;

    boost::shared_ptr<PoseComputer> _pAccuratePoseComputer;
    std::vector<ocip::Dot3D> _opticalCenters;
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> _estmTargets;
    double _dRoughDistThreshold = 2.0;
    double _dAccurateDistThreshold = 0.5;
    std::vector<boost::shared_ptr<Rb::Stiffset>> _rigidBodies;
    boost::shared_ptr<RBSolPoseComputer> _pRoughPoseModifier;
};

}  // namespace RbP
