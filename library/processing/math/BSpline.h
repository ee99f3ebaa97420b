#pragma once

#include <iosfwd>
#include <vector>

#include "library/processing/math/MatchedPointInfo.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "platform/pixops/ListPoint.h"

// Planar parametric B-spline curve (x(s), y(s)) of order k (degree k - 1).
// The basis is given by increasing break points and a knot multiplicity per
// break point. An open curve has multiplicity k at both ends; a closed curve
// is periodic with period getMaxS() and its basis and control-point indices
// wrap around modulo the number of basis functions.
//
// On span c (bp[c] <= s < bp[c+1]) the k basis functions f, ..., f + k - 1
// (f = firstSplineIndex(c)) are polynomials in u = s - bp[c]; span matrix c
// holds their power-basis coefficients: element (m, j) is the coefficient of
// u^m of function f + j.
class BSpline {
public:
    BSpline();
    BSpline(const BSpline& other);
    BSpline& operator=(const BSpline& other);
    virtual ~BSpline();

    // Computes every attribute from the break points and multiplicities.
    void init(int order, const Vector& breakPoints, const std::vector<int>& multiplicities,
              bool open);
    // Takes the points as control points, cut or padded with (0, 0) to the
    // number of basis functions; requires init.
    void setOrChangeControlPoints(const std::vector<Vector>& points);

    Vector computeCurvePoint(double s) const;
    // Unit tangent; (0, 0) where the derivative vanishes.
    Vector computeTangentToCurve(double s) const;
    // The unit tangent turned by +90 degrees.
    Vector computeNormalToCurve(double s) const;
    // Samples s = 0, step, 2 step, ... below getMaxS(), plus the end point of
    // an open curve. The step must be positive.
    void splineToCurve(Ipp::ListPoint<double>& list, double step) const;
    // The same samples, computed span by span.
    void fastSplineToCurve(Ipp::ListPoint<double>& list, double step) const;
    // One line per s = 0, 0.05, ...: s, every basis value, their sum.
    void display(std::ostream& out) const;

    // Samples of the current curve at the discrete step (parameter, point,
    // unit normal), none of them matched yet.
    void initMatchedPoints(std::vector<MatchedPointInfo>& points) const;
    // New control points (into newControlPoints, which holds
    // getNbBSplines() entries) fitted to the matched targets, smoothed where
    // no target was found; returns the mean squared displacement between the
    // current and the new curve. The curve itself is unchanged.
    double refinement(const std::vector<MatchedPointInfo>& points,
                      std::vector<Vector>& newControlPoints) const;

    double getSmoothParam() const { return _smoothParam; }
    void setSmoothParam(double lambda) { _smoothParam = lambda; }
    int getOrder() const { return _order; }
    void setOrder(int order) { _order = order; }
    bool getOpen() const { return _open; }
    void setOpen(bool open) { _open = open; }
    double getMaxS() const { return _maxS; }
    int getNbSpans() const { return _nbSpans; }
    int getNbKnots() const { return _nbKnots; }
    int getNbBSplines() const { return _nbBSplines; }
    const Vector& getBreakPoints() const { return _breakPoints; }
    const std::vector<int>& getKnotMultiplicities() const { return _knotMultiplicities; }
    const Vector& getKnots() const { return _knots; }
    const std::vector<Matrix>& getVectorSpanMatrix() const { return _spanMatrices; }
    const std::vector<Vector>& getControlPoints() const { return _controlPoints; }
    const Vector& getXControlPoints() const { return _xControlPoints; }
    const Vector& getYControlPoints() const { return _yControlPoints; }
    double getDiscreteStep() const { return _discreteStep; }
    // Stores the step (positive) and recomputes both metric matrices.
    void setDiscreteStep(double step);

protected:
    virtual void computeAttributes();
    virtual void computeNbSpans();
    virtual void computeMaxS();
    virtual void computeNbKnots();
    virtual void computeNbBSplines();

    // Entries 0..k-1 of v (which holds k entries): u^j and its first, second
    // and third derivatives.
    void computeParamPowers(double u, Vector& v) const;
    void computeDerivatedParamPowers(double u, Vector& v) const;
    void computeSecondDerivatedParamPowers(double u, Vector& v) const;
    void computeThirdDerivatedParamPowers(double u, Vector& v) const;
    // n-th derivative (n >= 1) of the powers u^0 .. u^(k-1).
    void computeDerivParamPowers(double u, int n, Vector& v) const;
    int spanNumber(double s) const;
    int firstSplineIndex(int span) const;
    void computeKnots();
    void computeXYControlPoints();
    void computeSpanMatrix(int span);
    void computeSpanMatrixC(int span);
    void computeVectorSpanMatrix();
    void initVectorSpanMatrix();
    void computeMetricMatrixAndBis();
    void setKnotMultiplicities(const std::vector<int>& multiplicities);
    void setBreakPoints(const Vector& breakPoints);
    void initKnots();

    // Basis index f + i of a span, wrapped for a closed curve.
    int basisIndex(int f, int i) const;
    // The k x and y control coordinates of the functions from f on.
    void localControls(int f, Vector& x, Vector& y) const;
    // Basis values M^T p of a span matrix for the power vector p.
    static Vector basisValues(const Matrix& spanMatrix, const Vector& powers);

    static const double eps;  // tolerance of parameter and knot comparisons

    double _smoothParam = 0.1;  // lambda of the smoothing term of refinement
    int _order = 0;             // k
    bool _open = true;
    double _maxS = 0.0;
    int _nbSpans = 0;     // nS
    int _nbKnots = 0;     // nK
    int _nbBSplines = 0;  // nB
    Vector _breakPoints;  // nS + 1 increasing values
    std::vector<int> _knotMultiplicities;
    Vector _knots;                       // nK
    std::vector<Matrix> _spanMatrices;   // nS matrices of k x k
    std::vector<Vector> _controlPoints;  // nB 2-vectors (x, y)
    Vector _xControlPoints;
    Vector _yControlPoints;
    double _discreteStep = 0.1;
    Matrix _metricMatrix;     // nB x nB: sum of N N^T step over the samples
    Matrix _metricMatrixBis;  // the same for the (k-1)-th derivatives
    bool _initialised = false;
};
