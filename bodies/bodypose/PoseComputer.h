#pragma once

#include <boost/shared_ptr.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bodies/bodypose/RBSolution.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"

class LMedS;
namespace vis {
class LBestFit3D;
}

namespace RbP {

// Estimates the pose of a rigid body from the estimated targets identified as
// its targets: measured ~ R * nominal + t. The target list has one entry per
// target of the rigid body's target list (ascending id), empty when not
// identified. With memory on, the point pairs of a successful estimation are
// kept and computeFromMemory estimates over them plus the current positions
// of the same targets. Copies share the rigid body, the pose, the target list
// and the point pairs.
class PoseComputer {
public:
    PoseComputer();
    virtual ~PoseComputer();

    virtual bool compute(boost::shared_ptr<Target3DList> pTargets, MatrixTH& pose,
                         std::string& sCause) = 0;
    virtual bool computeFromMemory(MatrixTH& pose, std::string& sCause) = 0;

    void initPose(const MatrixTH& pose);
    double getRms3D();
    unsigned int getNbOutliers() const;
    void setMemoryOn(bool bMemory);
    void setRB(boost::shared_ptr<Rb::Stiffset> pRB);
    boost::shared_ptr<Rb::Stiffset> getRB() const;
    // sqrt(sum |measured - (R nominal + t)|^2 / N) over the stored pairs.
    double computeRMS3D() const;

protected:
    // Refusals of compute and computeFromMemory, before anything changes.
    void checkCompute(const boost::shared_ptr<Target3DList>& pTargets) const;
    void checkComputeFromMemory() const;
    // Appends the measured and nominal positions of the usable entries of the
    // stored target list.
    void appendCurrentPairs();
    void clearPairs();
    void truncatePairs(std::size_t n);
    // The common steps of compute and computeFromMemory around one estimation.
    bool runCompute(boost::shared_ptr<Target3DList> pTargets, MatrixTH& pose, std::string& sCause,
                    const std::function<bool()>& estimate);
    bool runFromMemory(MatrixTH& pose, std::string& sCause, const std::function<bool()>& estimate);

    bool _bMemory = false;
    double _dRms3D = 0.0;
    boost::shared_ptr<Rb::Stiffset> _pRB;
    unsigned int _nNbOutliers = 0;
    boost::shared_ptr<MatrixTH> _pPose;
    boost::shared_ptr<Target3DList> _pTargets;
    std::string _sCause;
    int _nEstimState = 0;
    boost::shared_ptr<std::vector<Vector>> _pMeasured;
    boost::shared_ptr<std::vector<Vector>> _pNominal;
    bool _bComputeDone = false;
};

// One least-squares fit without scale (Horn's quaternion method).
class SimplePoseComputer : public PoseComputer {
public:
    SimplePoseComputer();
    ~SimplePoseComputer() override;

    bool compute(boost::shared_ptr<Target3DList> pTargets, MatrixTH& pose,
                 std::string& sCause) override;
    bool computeFromMemory(MatrixTH& pose, std::string& sCause) override;

protected:
    void initData();
    bool computeSimplePose();
};

// Best fit of the vision library without scale; least median of squares
// over it when memory is on and there are at least twice its minimum pairs.
class BestFitPoseComputer : public PoseComputer {
public:
    BestFitPoseComputer();
    ~BestFitPoseComputer() override;
    BestFitPoseComputer(const BestFitPoseComputer&) = delete;
    BestFitPoseComputer& operator=(const BestFitPoseComputer&) = delete;

    bool compute(boost::shared_ptr<Target3DList> pTargets, MatrixTH& pose,
                 std::string& sCause) override;
    bool computeFromMemory(MatrixTH& pose, std::string& sCause) override;

protected:
    void registerDataColl();
    bool computeBestFitPose();

private:
    std::unique_ptr<vis::LBestFit3D> _pEstimator;
    std::unique_ptr<LMedS> _pRobustCtrl;
};

}  // namespace RbP
