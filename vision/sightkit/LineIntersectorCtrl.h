#pragma once

#include <string>
#include <vector>

#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/LMedS.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "vision/sightkit/Line2DData.h"
#include "vision/sightkit/LineIntersector.h"

namespace log4cplus {
class Logger;
}

namespace vis {

// Logger "SightKit.LineIntersector.Controller": every step of the
// controller, at trace level.
extern log4cplus::Logger g_lineIntersectorCtrlLogger;
// Logger "SightKit.LineIntersector.Details": created with the library.
extern log4cplus::Logger g_lineIntersectorDetailsLogger;

enum LIC_Status {
    LIC_InitNotDone = 0,
    LIC_InitDone = 1,
    LIC_NotEnoughtData = 2,
    LIC_SimpleEstimationFailed = 3,
    LIC_RobustEstimationFailed = 4,
    LIC_NonLinearEstimationFailed = 5,
    LIC_EstimationSuccess = 6,
};

// Name of a status ("LIC_InitDone", ...).
std::string toString(LIC_Status status);

// A 3D line from its 2D observations: a linear pass (plain below 4
// observations, under LMedS from 4 on) then, when it succeeds, a non-linear
// pass over the spherical line parameters with median-based rejection. The
// line's direction may be imposed on the non-linear pass. Every estimation
// needs a fresh setLine2DDataColl.
class LineIntersectorCtrl {
public:
    LineIntersectorCtrl();
    ~LineIntersectorCtrl();
    // The robust controller points at the controller's own estimator.
    LineIntersectorCtrl(const LineIntersectorCtrl&) = delete;
    LineIntersectorCtrl& operator=(const LineIntersectorCtrl&) = delete;

    void setLine2DDataColl(const std::vector<Line2DData>& coll);
    // Direction (3 values, not null) imposed on the non-linear pass.
    void setLine3DInputDir(const Vector& dir);
    void resetLine3DDirection();
    bool isLine3DInputDirSet() const { return _bLine3DInputDirSet; }
    const Vector& getLine3DInputDir() const;

    void computeEstimation();
    LIC_Status getStatus() const { return _status; }

    // After a successful estimation only: the 4 spherical parameters, their
    // 4 x 4 covariance, the observations with their distances and statuses,
    // their RMS distance and their number of outliers.
    const Vector& getEstimParams() const;
    const Matrix& getEstimCov() const;
    const std::vector<Line2DData>& getLine2DDataColl() const;
    double getRmsAfter() const;
    unsigned int getNbOutliers() const;

protected:
    void computeLinearPass();
    void computeNonLinearPass();
    void logDetails() const;

private:
    void checkSuccess() const;
    void afterDirectionChange();

    std::vector<Line2DData> _line2DDataColl;
    Vector _vLine3DInputDir;
    bool _bLine3DInputDirSet = false;
    LineIntersector _linearEstimator;
    LMedS _robustCtrl;
    CFLineIntersector _costFun;
    LMMinPack _solver;
    bool _bRobustEstimation = false;
    Vector _vEstimParams;
    Matrix _mEstimCov;
    LIC_Status _status = LIC_InitNotDone;
};

}  // namespace vis
