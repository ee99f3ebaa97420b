#pragma once

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "library/processing/math/LMedS.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "vision/sightkit/LBestFit3D.h"

namespace bdl {
class Container;
class Parameter;
class Point3D;
}  // namespace bdl

namespace bctrl {

// Brings a bundle container into the frame of reference 3D points, either by
// the frame of three points (PLP: origin, x axis toward the second, xy plane
// through the third) or by a least-squares similarity over every usable
// container point with a reference (robust from six pairs on). The move is
// applied to the whole container; every point and pose is then graded and
// the alignment log written.
class AlignmentCtrl {
public:
    enum AlignmentMethod { PLP = 0, BestFit = 1 };

    // Points: (class name, id); poses: (sensor id, pose id).
    using Key = std::pair<std::string, std::string>;

    AlignmentCtrl();
    AlignmentCtrl(const AlignmentCtrl&) = delete;
    AlignmentCtrl& operator=(const AlignmentCtrl&) = delete;
    ~AlignmentCtrl();

    // The reference lists hold bdl::Point3D and bdl::SensorTx objects; their
    // values are copied.
    void init(AlignmentMethod method, const std::list<bdl::Parameter*>& refPoints,
              const std::list<bdl::Parameter*>& refPoses);
    void setPLPPoints(const bdl::Point3D* first, const bdl::Point3D* second,
                      const bdl::Point3D* third);
    void setBestFitPoints(const std::list<bdl::Parameter*>& points, bool estimScale);

    // True when the transformation was estimated and applied to the container.
    bool computeAlignment(bdl::Container& container);

    const MatrixTH& getEstimMatrixTH() const;
    double getEstimScale() const;
    // Of the inlier points after the move; -1 when there is none.
    double getRMS3D() const;
    const vis::LBestFit3D& getLBestFit3D() const;
    bool getBoolRobustCtrlUsed() const;
    const LMedS& getRobustCtrl() const;

    bool getBoolUsedForAlignment(const std::string& className, const std::string& id) const;
    const std::string& getPoint3DStatus(const std::string& className, const std::string& id) const;

protected:
    bool computePLPAlignment(const bdl::Container& container);
    bool computeBestFitAlignment(const bdl::Container& container);
    void updatePoint3DStatus(const bdl::Container& container);
    void updatePoseStatus(const bdl::Container& container);
    void computeRMS3D(const bdl::Container& container);

    // Alignment report on "AdjustPilot.AlignmentCtrl" and its children.
    void logInfo(const bdl::Container& container) const;
    void logAlignment() const;
    void logPoint3D(const bdl::Container& container) const;
    void logPose(const bdl::Container& container) const;

private:
    enum State { NotInitialised = 0, Ready = 1, Computed = 2 };

    void checkComputed() const;
    void checkBestFit(const char* message) const;

    std::map<Key, Vector> _refPoints;
    std::map<Key, Vector> _refPoses;
    std::vector<Key> _alignPoints;
    std::map<Key, std::string> _point3DStatus;
    std::map<Key, std::string> _poseStatus;
    vis::LBestFit3D _bestFit;
    bool _bRobustCtrlUsed = false;
    LMedS _robustCtrl;
    MatrixTH _estimMatrixTH;
    double _dEstimScale = 1.0;
    double _dRMS3D = -1.0;
    AlignmentMethod _method = PLP;
    int _nState = NotInitialised;
};

}  // namespace bctrl
