/*
 * Evaluates planar B-spline curves by storing each span between break points as a matrix of
 * polynomial coefficients, so a point costs one matrix product and two dot products. init derives
 * knots and matrices from the order, break points and multiplicities; setOrChangeControlPoints
 * then supplies the shape, and evaluation needs both, in that order. Evaluation finds the span of
 * s, shifts s to the start of that span and combines its basis values with the k control points
 * acting there. Open and closed curves share this path but differ in knot counts, index wrapping
 * and how span matrices are built.
 */
#include "library/processing/math/BSpline.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "library/processing/math/MathError.h"

// An absolute tolerance, not scaled to the curve: knots closer than this count as coincident, so
// distinct break points must lie well over 1e-5 apart.
const double BSpline::eps = 1e-5;

namespace {

// Sampling stops only when s grows: a step must be positive (NaN refused).
void checkStep(double step)
{
    // Written as a negated comparison because every comparison with NaN is false; step <= 0.0
    // would let NaN through.
    if (!(step > 0.0)) {
        MATH_THROW("Bad step value");
    }
}

}  // namespace

BSpline::BSpline() = default;

BSpline::BSpline(const BSpline& other) = default;

BSpline& BSpline::operator=(const BSpline& other) = default;

BSpline::~BSpline() = default;

void BSpline::init(int order, const Vector& breakPoints, const std::vector<int>& multiplicities,
                   bool open)
{
    // The flag, order and break points are stored before the multiplicities, because
    // setKnotMultiplicities reads all three to trim the list and set its ends.
    _open = open;
    _initialised = true;
    _order = order;
    setBreakPoints(breakPoints);
    setKnotMultiplicities(multiplicities);
    computeAttributes();
}

void BSpline::setOrChangeControlPoints(const std::vector<Vector>& points)
{
    if (!_initialised) {
        MATH_THROW("Uninitialized  BSpline , use init()");
    }
    std::vector<Vector> controls(points);
    // The count comes from the last init, which leaves control points alone. After an init that
    // changes the number of basis functions, call this again so both sizes agree.
    controls.resize(static_cast<std::size_t>(_nbBSplines), Vector(2));
    _controlPoints.swap(controls);
    computeXYControlPoints();
}

void BSpline::setDiscreteStep(double step)
{
    // Checked before storing, so a refused step leaves the old step and its matrices in force. The
    // matrices must be rebuilt with each new step because refinement divides by the step they were
    // summed with.
    checkStep(step);
    _discreteStep = step;
    computeMetricMatrixAndBis();
}

// The order is fixed by what each step reads: the knot count sizes the knots, the number of basis
// functions wraps closed indices in the span matrices, and the metric matrices evaluate those span
// matrices.
void BSpline::computeAttributes()
{
    computeNbSpans();
    computeMaxS();
    computeNbKnots();
    initKnots();
    computeKnots();
    computeNbBSplines();
    initVectorSpanMatrix();
    computeVectorSpanMatrix();
    computeMetricMatrixAndBis();
}

void BSpline::computeNbSpans()
{
    _nbSpans = _breakPoints.getSize() - 1;
}

void BSpline::computeMaxS()
{
    _maxS = _breakPoints[_nbSpans];
}

void BSpline::computeNbKnots()
{
    _nbKnots = 0;
    for (int i = 0; i <= _nbSpans; ++i) {
        _nbKnots += _knotMultiplicities[i];
    }
}

void BSpline::computeNbBSplines()
{
    // With break points 0, 1, 2, 3, order 4 and single inner knots, an open curve has 4 + 1 + 1 +
    // 4 = 10 knots and 6 functions. A closed curve with single knots has 4 knots and 3 functions,
    // since its last break point is the first one again.
    _nbBSplines = _open ? _nbKnots - _order : _nbKnots - _knotMultiplicities[0];
}

void BSpline::setBreakPoints(const Vector& breakPoints)
{
    _breakPoints = breakPoints;
}

void BSpline::setKnotMultiplicities(const std::vector<int>& multiplicities)
{
    _knotMultiplicities = multiplicities;
    const std::size_t count = static_cast<std::size_t>(_breakPoints.getSize());
    // Only a surplus is cut. A shorter list is not padded, so the caller must give at least one
    // multiplicity per break point; the knot loops index one for each.
    while (_knotMultiplicities.size() > count) {
        _knotMultiplicities.pop_back();
    }
    if (_knotMultiplicities.empty()) {
        return;
    }
    // The end multiplicities given by the caller are overridden. Order-fold end knots make an open
    // curve start and end at its outer control points; a closed curve needs equal ends because
    // both are the same point of the period.
    if (_open) {
        _knotMultiplicities.front() = _order;
        _knotMultiplicities.back() = _order;
    } else {
        _knotMultiplicities.back() = _knotMultiplicities.front();
    }
}

void BSpline::initKnots()
{
    _knots = Vector(_nbKnots);
}

void BSpline::computeKnots()
{
    int j = 0;
    for (int i = 0; i <= _nbSpans; ++i) {
        // Break points 0, 1, 2 with multiplicities 3, 1, 3 give the knots 0, 0, 0, 1, 2, 2, 2.
        for (int r = 0; r < _knotMultiplicities[i]; ++r) {
            _knots[j++] = _breakPoints[i];
        }
    }
}

void BSpline::computeXYControlPoints()
{
    // The coordinates are kept as two separate vectors so that evaluation can take one dot product
    // per axis with the same basis values.
    const int n = static_cast<int>(_controlPoints.size());
    Vector x(n);
    Vector y(n);
    for (int i = 0; i < n; ++i) {
        const Vector p = _controlPoints[i](0, 2);  // "Bad start index" below 2 elements
        x[i] = p[0];
        y[i] = p[1];
    }
    _xControlPoints = x;
    _yControlPoints = y;
}

void BSpline::initVectorSpanMatrix()
{
    _spanMatrices.clear();
    for (int c = 0; c < _nbSpans; ++c) {
        _spanMatrices.push_back(Matrix(_order, _order));
    }
}

void BSpline::computeVectorSpanMatrix()
{
    for (int c = 0; c < _nbSpans; ++c) {
        if (_open) {
            computeSpanMatrix(c);
        } else {
            computeSpanMatrixC(c);
        }
    }
}

namespace {

// Cox-de Boor recursion on power-basis coefficients in u = s - s0 of the k
// functions f, ..., f + k - 1 over the knots t: M(m, j) is the coefficient of
// u^m of function f + j.
Matrix spanCoefficients(const Vector& t, int f, int k, double s0, double eps)
{
    // For k = 2, knots 0, 1, 2, f = 0 and s0 = 1, column 1 starts as the constant 1. The single
    // pass turns column 0 into 1 - u and column 1 into u, the two linear pieces on that span.
    Matrix M(k, k);
    for (int j = 0; j < k; ++j) {
        // An order 1 function is 1 on its own knot interval. The half-open test excludes the empty
        // intervals of repeated knots, so at most one column starts at 1.
        if (t[f + j] <= s0 && s0 < t[f + j + 1]) {
            M.at(0, j) = 1.0;
        }
    }
    for (int i = 1; i < k; ++i) {
        // Column j reads the previous order's columns j and j + 1: j upward,
        // m downward.
        for (int j = 0; j < k - 1; ++j) {
            const double left = s0 - t[f + j];
            const double d1 = t[f + i + j] - t[f + j];
            // A function whose knots all coincide has a zero column already, so skipping the
            // division gives the usual 0/0 = 0 convention. The same holds for d2 and d3.
            if (d1 > eps) {
                for (int m = i; m >= 1; --m) {
                    M.at(m, j) = (M.at(m - 1, j) + M.at(m, j) * left) / d1;
                }
                M.at(0, j) = M.at(0, j) * left / d1;
            }
            const double right = t[f + i + j + 1] - s0;
            const double d2 = t[f + i + j + 1] - t[f + j + 1];
            if (d2 > eps) {
                for (int m = i; m >= 1; --m) {
                    M.at(m, j) += (right * M.at(m, j + 1) - M.at(m - 1, j + 1)) / d2;
                }
                M.at(0, j) += right * M.at(0, j + 1) / d2;
            }
        }
        // The last column has no right-hand term: function f + k of the previous order is zero on
        // this span, and no column holds it.
        const int j = k - 1;
        const double left = s0 - t[f + j];
        const double d3 = t[f + j + i] - t[f + j];
        if (d3 > eps) {
            for (int m = i; m >= 1; --m) {
                M.at(m, j) = (left * M.at(m, j) + M.at(m - 1, j)) / d3;
            }
            M.at(0, j) = left * M.at(0, j) / d3;
        }
    }
    return M;
}

}  // namespace

void BSpline::computeSpanMatrix(int span)
{
    _spanMatrices[span] =
        spanCoefficients(_knots, firstSplineIndex(span), _order, _breakPoints[span], eps);
}

void BSpline::computeSpanMatrixC(int span)
{
    // Knots continued with period bp[nS], so that the k functions of every
    // span have consecutive knots.
    const int k = _order;
    const int nK = _nbKnots;
    const int length = 2 * k + nK - _knotMultiplicities[_nbSpans] - 2;
    const double period = _breakPoints[_nbSpans];
    // For a low order the computed length can fall below nK, yet all nK original knots are copied
    // in.
    Vector e(std::max(length, nK));
    for (int i = 0; i < nK; ++i) {
        e[i] = _knots[i];
    }
    for (int i = nK; i < length; ++i) {
        // Integer division counts whole periods and the remainder picks the knot to shift. With
        // single knots 0, 1, 2, 3 and period 3, i = 4 gives 3 + 1 = 4 and i = 6 gives 6 + 0 = 6.
        e[i] = (i / (nK - 1)) * period + _knots[(i % (nK - 1)) + _knotMultiplicities[0] - 1];
    }
    const int f = firstSplineIndex(span);
    double s0 = _breakPoints[span];
    // The wrapped first index can point at knots after the span. With those knots and order 3,
    // span 0 has f = 1 and e[1] = 1, so s0 moves from 0 to 3, inside the support of functions 1, 2
    // and 3.
    if (s0 < e[f]) {
        s0 += period;  // the span one period later
    }
    _spanMatrices[span] = spanCoefficients(e, f, k, s0, eps);
}

void BSpline::computeMetricMatrixAndBis()
{
    const int k = _order;
    Matrix G(_nbBSplines, _nbBSplines);
    Matrix G2(_nbBSplines, _nbBSplines);
    Vector P(k);
    Vector Q(k);
    // The margin absorbs rounding in the running sum. Ten additions of 0.1 give slightly less than
    // 1, so without it a curve with _maxS = 1 would get an eleventh sample at its end.
    for (double s = 0.0; s < _maxS - eps; s += _discreteStep) {
        const int c = spanNumber(s);
        const double u = s - _breakPoints[c];
        computeParamPowers(u, P);
        // The (k - 1)-th derivative is constant on a span. An order below 2 has no such derivative
        // here and makes this call throw, so init fails for it once there is a sample.
        computeDerivParamPowers(u, k - 1, Q);
        const Vector N = basisValues(_spanMatrices[c], P);
        const Vector D = basisValues(_spanMatrices[c], Q);
        const int f = firstSplineIndex(c);
        for (int i = 0; i < k; ++i) {
            const int row = basisIndex(f, i);
            for (int j = 0; j < k; ++j) {
                const int col = basisIndex(f, j);
                // Neighbouring spans share functions, and closed indices wrap, so entries are
                // accumulated rather than assigned.
                G.at(row, col) += N[i] * N[j] * _discreteStep;
                G2.at(row, col) += D[i] * D[j] * _discreteStep;
            }
        }
    }
    _metricMatrix = G;
    _metricMatrixBis = G2;
}

void BSpline::computeParamPowers(double u, Vector& v) const
{
    double power = 1.0;
    for (int j = 0; j < _order; ++j) {
        v[j] = power;
        power *= u;
    }
}

// For order 4 and u = 2 this gives 0, 1, 4, 12. Because u is s minus a constant, derivatives in u
// are also derivatives in s.
void BSpline::computeDerivatedParamPowers(double u, Vector& v) const
{
    double power = 1.0;  // u^(j-1)
    for (int j = 0; j < _order; ++j) {
        if (j < 1) {
            v[j] = 0.0;
        } else {
            v[j] = j * power;
            power *= u;
        }
    }
}

void BSpline::computeSecondDerivatedParamPowers(double u, Vector& v) const
{
    double power = 1.0;  // u^(j-2)
    for (int j = 0; j < _order; ++j) {
        if (j < 2) {
            v[j] = 0.0;
        } else {
            v[j] = j * (j - 1) * power;
            power *= u;
        }
    }
}

void BSpline::computeThirdDerivatedParamPowers(double u, Vector& v) const
{
    double power = 1.0;  // u^(j-3)
    for (int j = 0; j < _order; ++j) {
        if (j < 3) {
            v[j] = 0.0;
        } else {
            v[j] = j * (j - 1) * (j - 2) * power;
            power *= u;
        }
    }
}

void BSpline::computeDerivParamPowers(double u, int n, Vector& v) const
{
    if (v.getSize() != _order) {
        MATH_THROW("Size Error on derivative param powers vector");
    }
    if (n < 1) {
        MATH_THROW("Erroneous param nth");
    }
    if (_order < 2) {
        MATH_THROW("Erroneous BSpline order");
    }
    v.zeroed();
    // Differentiating n times removes every power below n, so nothing is left when n reaches the
    // order.
    if (n >= _order) {
        return;
    }
    // For order 4 and n = 2 the result is 0, 0, 2, 6u.
    double power = 1.0;  // u^(j-n)
    for (int j = n; j < _order; ++j) {
        double factor = 1.0;  // j (j-1) ... (j-n+1)
        for (int r = 0; r < n; ++r) {
            factor *= j - r;
        }
        v[j] = factor * power;
        power *= u;
    }
}

int BSpline::spanNumber(double s) const
{
    // With no span every parameter is outside the curve.
    if (_nbSpans < 1) {
        MATH_THROW("Bad parameter value");
    }
    // Tested before the range check so that the end point, and a sum that rounding carried just
    // past it, belong to the last span.
    if (std::fabs(s - _maxS) < eps) {
        return _nbSpans - 1;
    }
    if (s >= _breakPoints[_nbSpans]) {
        MATH_THROW("Bad parameter value");
    }
    int c = 0;
    // A parameter on an inner break point belongs to the span that starts there. A negative s
    // stays in span 0.
    while (c + 1 < _nbSpans && s >= _breakPoints[c + 1]) {
        ++c;
    }
    return c;
}

int BSpline::firstSplineIndex(int span) const
{
    int sum = 0;
    for (int i = 0; i <= span; ++i) {
        sum += _knotMultiplicities[i];
    }
    if (_open) {
        // The sum counts the knots up to the start of the span. With multiplicities 4, 1, 1, 4 and
        // order 4, span 1 has 5 - 4 = 1, so functions 1 to 4 act on it.
        return sum - _order;
    }
    const int n = _nbBSplines;
    // In C++ the remainder of a negative number is negative, hence the second addition: order 5, 3
    // functions and sum 1 give -1, which becomes 2.
    return ((sum + n - _order) % n + n) % n;
}

int BSpline::basisIndex(int f, int i) const
{
    return _open ? f + i : (f + i) % _nbBSplines;
}

void BSpline::localControls(int f, Vector& x, Vector& y) const
{
    if (_open) {
        x = _xControlPoints(f, _order);
        y = _yControlPoints(f, _order);
        return;
    }
    // A closed curve reads its control points around the end.
    if (_xControlPoints.getSize() < _nbBSplines || _yControlPoints.getSize() < _nbBSplines) {
        MATH_THROW("Bad start index");
    }
    x = Vector(_order);
    y = Vector(_order);
    for (int i = 0; i < _order; ++i) {
        x[i] = _xControlPoints[basisIndex(f, i)];
        y[i] = _yControlPoints[basisIndex(f, i)];
    }
}

Vector BSpline::basisValues(const Matrix& spanMatrix, const Vector& powers)
{
    return spanMatrix.transpose() * powers;
}

Vector BSpline::computeCurvePoint(double s) const
{
    const int c = spanNumber(s);
    Vector P(_order);
    computeParamPowers(s - _breakPoints[c], P);
    Vector x, y;
    localControls(firstSplineIndex(c), x, y);
    const Vector N = basisValues(_spanMatrices[c], P);
    Vector point(2);
    point[0] = N.dot(x);
    point[1] = N.dot(y);
    return point;
}

Vector BSpline::computeTangentToCurve(double s) const
{
    const int c = spanNumber(s);
    Vector P(_order);
    computeDerivatedParamPowers(s - _breakPoints[c], P);
    Vector x, y;
    localControls(firstSplineIndex(c), x, y);
    const Vector N = basisValues(_spanMatrices[c], P);
    Vector tangent(2);
    tangent[0] = N.dot(x);
    tangent[1] = N.dot(y);
    tangent /= tangent.length();  // a zero derivative stays (0, 0)
    return tangent;
}

Vector BSpline::computeNormalToCurve(double s) const
{
    const Vector t = computeTangentToCurve(s);
    Vector normal(2);
    // A tangent of (1, 0) gives the normal (0, 1); a vanishing tangent gives a zero normal.
    normal[0] = -t[1];
    normal[1] = t[0];
    return normal;
}

void BSpline::splineToCurve(Ipp::ListPoint<double>& list, double step) const
{
    checkStep(step);
    list.clear();
    if (!(_maxS > 0.0)) {
        return;
    }
    for (double s = 0.0; s < _maxS; s += step) {
        const Vector p = computeCurvePoint(s);
        list.push_back(Ipp::Point<double>(p[0], p[1]));
    }
    // The step need not divide the length: _maxS = 1 and step 0.4 give 0, 0.4, 0.8 and then 1. A
    // closed curve omits the end because it repeats the first point.
    if (_open) {
        const Vector p = computeCurvePoint(_maxS);
        list.push_back(Ipp::Point<double>(p[0], p[1]));
    }
}

void BSpline::fastSplineToCurve(Ipp::ListPoint<double>& list, double step) const
{
    checkStep(step);
    list.clear();
    // Before init _maxS is 0 and there is no first span matrix, so this return must come before
    // the read of _spanMatrices[0].
    if (!(_maxS > 0.0)) {
        return;
    }
    int c = 0;
    Matrix Mt = _spanMatrices[0].transpose();
    Vector x, y;
    localControls(firstSplineIndex(0), x, y);
    Vector P(_order);
    // Moves to the span of s (never past the last one).
    auto track = [&](double s) {
        bool moved = false;
        // Parameters only grow, so the search resumes from the current span. A loop is needed
        // because one step can cross several short spans.
        while (c + 1 < _nbSpans && s >= _breakPoints[c + 1]) {
            ++c;
            moved = true;
        }
        if (moved) {
            Mt = _spanMatrices[c].transpose();
            localControls(firstSplineIndex(c), x, y);
        }
    };
    auto append = [&](double s) {
        computeParamPowers(s - _breakPoints[c], P);
        const Vector N = Mt * P;
        list.push_back(Ipp::Point<double>(N.dot(x), N.dot(y)));
    };
    for (double s = 0.0; s < _maxS; s += step) {
        // track must run before append, which uses the cached span, matrix and control points
        // without checking them.
        track(s);
        append(s);
    }
    if (_open) {
        track(_maxS);
        append(_maxS);
    }
}

void BSpline::display(std::ostream& out) const
{
    Vector P(_order);
    // The margin lets the end point be printed despite rounding; spanNumber accepts values that
    // close to _maxS.
    for (double s = 0.0; s < _maxS + eps; s += 0.05) {
        const int c = spanNumber(s);
        computeParamPowers(s - _breakPoints[c], P);
        const Vector N = basisValues(_spanMatrices[c], P);
        const int f = firstSplineIndex(c);
        Vector all(_nbBSplines);
        double sum = 0.0;
        for (int i = 0; i < _order; ++i) {
            all[basisIndex(f, i)] = N[i];
            // B-spline basis values add up to 1 at every parameter, so the last column shows at a
            // glance whether the span matrices are right.
            sum += N[i];
        }
        out << s << ' ';
        for (int i = 0; i < _nbBSplines; ++i) {
            out << all[i] << ' ';
        }
        out << sum << ' ' << '\n';
    }
}
