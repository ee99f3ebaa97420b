#pragma once

#include <vector>

#include "library/processing/math/BSpline.h"

// Uniform B-spline curve: break points 0, 1, ..., nS, defined by its control
// points alone (an open curve has k knots at either end, a closed one is
// periodic with one knot per break point).
class BSplineSimple : public BSpline {
public:
    BSplineSimple();
    BSplineSimple(const BSplineSimple& other);
    BSplineSimple& operator=(const BSplineSimple& other);
    ~BSplineSimple() override;

    void init(int order, const std::vector<Vector>& controlPoints, bool open);

protected:
    void computeAttributes() override;
    void computeNbSpans() override;
    void computeMaxS() override;
    void computeNbKnots() override;
    void computeNbBSplines() override;

    void computeBreakPoints();
    void computeKnotMultiplicities();
    void initBreakPoints();
    // Takes the points as they are, without resizing or recomputing.
    void setControlPoints(const std::vector<Vector>& points);
};
