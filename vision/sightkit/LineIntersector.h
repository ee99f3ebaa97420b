#pragma once

#include <vector>

#include "library/processing/math/Estimator.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "library/processing/math/WeightedCostFun.h"
#include "vision/sightkit/Line2DData.h"

namespace vis {

// Linear 3D line from its 2D images: each image line back-projects through
// its sensor P (3 x 4) to a plane P^T l; the line is the intersection of the
// two dominant planes of the pencil (right singular vectors). Datum k: the
// support points (U0, V0, U1, V1) seen by sensor k. Parameters (8): the two
// planes (N1, d1, N2, d2). Residual: RMS pixel distance of the two support
// points to the line's image. At least 2 data.
class LineIntersector : public Estimator {
public:
    LineIntersector();
    ~LineIntersector() override;

    // Replaces the sensors; at least 2, each 3 x 4. New data must follow.
    void setSensors(const std::vector<Matrix>& sensors);
    // One datum per sensor, in sensor order.
    void setDataColl(const std::vector<Vector>& data) override;

protected:
    // A datum of the data must appear exactly once in the whole collection.
    bool computeEstimation(const std::vector<Vector>& data) override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;

private:
    std::vector<Matrix> _sensors;
    std::vector<Matrix> _lineProjs;  // line projection matrix of each sensor
};

// Non-linear cost of a 3D line over its 4 spherical parameters: per
// observation the signed distances of its two support points to the line's
// image. Observations whose RMS distance reaches 2.5 robust sigmas (1.4826
// times the median RMS) are marked Outlier and contribute zeros; the others
// are marked Inlier. A minimisation works on one set of inliers at a time:
// the statuses the observations bring (when all have one; otherwise the rule
// decides at the first evaluation), then the rule's decision at each end
// point, the solver going on from there until the set no longer changes or
// would return to a set already minimised. Numeric Jacobian.
class CFLineIntersector : public WeightedCostFun {
public:
    CFLineIntersector();
    ~CFLineIntersector() override;

    // Copies the observations (all initialised); 2 equations each.
    void init(const std::vector<Line2DData>& coll);
    // The observations with the distances and statuses of the last
    // evaluation.
    const std::vector<Line2DData>& getLine2DDataColl() const;

    // The rule's statuses at the end point x; true when they changed.
    bool reviseEquations(Vector& x, bool resumable) override;

protected:
    void computeFunValue(const Vector& x) override;

private:
    // Distances at the line of the 4 parameters, and their RMS.
    std::vector<double> distances(const Vector& params);
    // The rule's statuses for those RMS: true for an inlier.
    static std::vector<bool> decide(const std::vector<double>& rms);
    std::vector<bool> inliers() const;
    void setStatuses(const std::vector<bool>& inliers);

    std::vector<Line2DData> _line2DDataColl;
    bool _bInit = false;
    bool _bDecided = false;
    std::vector<std::vector<bool>> _minimised;  // sets of inliers already minimised
};

}  // namespace vis
