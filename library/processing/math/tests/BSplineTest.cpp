/*
 * Compares the spline classes with values worked out by other means: a recursive Cox-de Boor
 * evaluator for open curves, shifted copies of one cardinal function for closed ones, and finite
 * differences for tangents. Exposed republishes protected members, so span lookup, derivative
 * powers and the metric matrices can be checked directly. A curve needs init before it accepts
 * control points or can be evaluated; its parameter then runs from 0 to getMaxS(). Helper control
 * points are deterministic, so each expected number can be traced by hand.
 */
#include "library/processing/math/BSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "library/processing/math/BSplineSimple.h"
#include "library/processing/math/MathError.h"
#include "testing/MathTestValues.h"

namespace {

using testsupport::vec;
Vector bSplineTestPt(double x, double y)
{
    return vec({x, y});
}

// Exposes the protected operations and members.
template <class Base>
class Exposed : public Base {
public:
    using Base::computeDerivParamPowers;
    using Base::firstSplineIndex;
    using Base::spanNumber;
    // Refers to the member itself, not a snapshot: a held reference shows whatever the spline
    // stores there later. The this-> is required because Base is a template parameter, and a bare
    // member name would not be looked up in it.
    const Matrix& metric() const { return this->_metricMatrix; }
    const Matrix& metricBis() const { return this->_metricMatrixBis; }
};
using Spline = Exposed<BSpline>;
using Simple = Exposed<BSplineSimple>;

// Textbook Cox-de Boor value of basis function i of order p at s (0/0 = 0).
double coxDeBoor(const std::vector<double>& t, int i, int p, double s)
{
    // Order 1 is the indicator of a half-open interval. A repeated knot therefore gives an empty
    // interval, and at the last knot every function is 0, so callers must stay below the end. The
    // caller also guarantees that t has at least i + p + 1 entries.
    if (p == 1) {
        return (t[i] <= s && s < t[i + 1]) ? 1.0 : 0.0;
    }
    double value = 0.0;
    // Skipping a term whose knots coincide is what makes 0/0 count as 0. With knots 0, 0, 0, 0.5
    // and i = 0, p = 3 this term drops out, the other one has the denominator 0.5, and the value
    // at s = 0 is 1.
    if (t[i + p - 1] > t[i]) {
        value += (s - t[i]) / (t[i + p - 1] - t[i]) * coxDeBoor(t, i, p - 1, s);
    }
    if (t[i + p] > t[i + 1]) {
        value += (t[i + p] - s) / (t[i + p] - t[i + 1]) * coxDeBoor(t, i + 1, p - 1, s);
    }
    return value;
}

// Periodic basis function j of a closed uniform curve of nB functions:
// translates of the cardinal B-spline of order k on the knots 0, 1, ..., k.
double periodicBasis(int j, int k, int nB, double s)
{
    std::vector<double> uniform;
    for (int i = 0; i <= k; ++i) {
        uniform.push_back(i);
    }
    double value = 0.0;
    // Each m shifts the function by whole periods. With nB = 6, k = 4, j = 5 and s = 0.5, m = 0
    // evaluates at -4.5 and gives 0, while m = -1 evaluates at 1.5, inside [0, 4). For s in [0,
    // nB) and k <= nB only these two shifts can contribute, so -2 to 2 is ample.
    for (int m = -2; m <= 2; ++m) {
        value += coxDeBoor(uniform, 0, k, s - j - m * nB);
    }
    return value;
}

// With control point j at (1, 0) and the others at the origin, the x coordinate of the curve is
// exactly basis function j.
std::vector<Vector> unitControls(int nB, int j)
{
    std::vector<Vector> controls;
    for (int i = 0; i < nB; ++i) {
        controls.push_back(bSplineTestPt(i == j ? 1.0 : 0.0, 0.0));
    }
    return controls;
}

// Point i does not depend on n, so a longer list starts with the points of a shorter one. The
// padding and cutting checks compare entries on that basis.
std::vector<Vector> bSplineTestSomeControls(int n)
{
    std::vector<Vector> controls;
    for (int i = 0; i < n; ++i) {
        controls.push_back(bSplineTestPt(std::cos(1.3 * i) + 0.2 * i, std::sin(0.7 * i * i)));
    }
    return controls;
}

void expectMessage(const Error& e, const std::string& message)
{
    // The quotes belong to the search string: the whole message has to match, not a fragment,
    // while any text what() puts around it is ignored.
    EXPECT_NE(std::string::npos, std::string(e.what()).find('"' + message + '"')) << e.what();
}

}  // namespace

TEST(BSplineTest, SimpleCurveAttributes)
{
    Simple open;
    // An open curve of order k with n control points has n - k + 1 spans and n + k knots: here 7 -
    // 4 + 1 = 4 and 7 + 4 = 11. The end break points count four times and the three inner ones
    // once, 4 + 3 + 4 = 11.
    open.init(4, bSplineTestSomeControls(7), true);
    EXPECT_EQ(4, open.getNbSpans());
    EXPECT_EQ(11, open.getNbKnots());
    EXPECT_EQ(7, open.getNbBSplines());
    EXPECT_EQ(4.0, open.getMaxS());
    EXPECT_TRUE(open.getBreakPoints() == vec({0, 1, 2, 3, 4}));
    EXPECT_EQ((std::vector<int>{4, 1, 1, 1, 4}), open.getKnotMultiplicities());
    EXPECT_TRUE(open.getKnots() == vec({0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}));
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(c, open.firstSplineIndex(c));
    }
    EXPECT_EQ(4u, open.getVectorSpanMatrix().size());

    Simple closed;
    // A closed curve has as many spans as control points and no repeated end knots, so five points
    // give break points 0 to 5, each with multiplicity 1.
    closed.init(3, bSplineTestSomeControls(5), false);
    EXPECT_EQ(5, closed.getNbSpans());
    EXPECT_EQ(6, closed.getNbKnots());
    EXPECT_EQ(5, closed.getNbBSplines());
    EXPECT_EQ(5.0, closed.getMaxS());
    EXPECT_EQ(std::vector<int>(6, 1), closed.getKnotMultiplicities());
    EXPECT_TRUE(closed.getKnots() == vec({0, 1, 2, 3, 4, 5}));
    // Function j starts at knot j and covers three spans. Functions 3 and 4, moved back one
    // period, start at -2 and -1 and still reach span 0.
    EXPECT_EQ(3, closed.firstSplineIndex(0));  // span 0 uses functions 3, 4, 0
}

TEST(BSplineTest, GeneralOpenBasisMatchesCoxDeBoor)
{
    Spline spline;
    // Order 3 with a double interior knot at 1.5.
    spline.init(3, vec({0, 0.5, 1.5, 2, 3.2}), {1, 1, 2, 1, 7}, true);
    const std::vector<double> knots = {0, 0, 0, 0.5, 1.5, 1.5, 2, 3.2, 3.2, 3.2};
    EXPECT_EQ((std::vector<int>{3, 1, 2, 1, 3}), spline.getKnotMultiplicities());
    ASSERT_TRUE(spline.getKnots() == vec(knots));
    ASSERT_EQ(7, spline.getNbBSplines());
    for (int j = 0; j < 7; ++j) {
        // Knots stay as init built them; only the control points change, which isolates one
        // function per pass.
        spline.setOrChangeControlPoints(unitControls(7, j));
        // Stops short of 3.2, where the half-open reference would drop to 0 although the curve
        // still has a value.
        for (double s = 0.0; s < 3.2; s += 0.07) {
            EXPECT_NEAR(coxDeBoor(knots, j, 3, s), spline.computeCurvePoint(s)[0], 1e-12)
                << "function " << j << " at " << s;
        }
    }
}

TEST(BSplineTest, BasisOfEveryKindSumsToOne)
{
    struct Case {
        int order;
        int nbControls;
        bool open;
    };
    const Case cases[] = {{2, 5, true},  {3, 6, true},  {4, 7, true}, {5, 9, true},
                          {2, 5, false}, {3, 5, false}, {4, 8, false}};
    for (const auto& c : cases) {
        Simple spline;
        // With all control points equal, the curve is that point times the sum of the basis
        // functions, so it stays on the point exactly when the sum is 1.
        spline.init(c.order, std::vector<Vector>(c.nbControls, bSplineTestPt(1.0, -2.5)), c.open);
        for (double s = 0.0; s < spline.getMaxS(); s += 0.043) {
            const Vector p = spline.computeCurvePoint(s);
            EXPECT_NEAR(1.0, p[0], 1e-12) << c.order << (c.open ? " open " : " closed ") << s;
            EXPECT_NEAR(-2.5, p[1], 1e-12);
        }

        std::ostringstream table;
        spline.display(table);
        std::istringstream lines(table.str());
        std::string line;
        int rows = 0;
        while (std::getline(lines, line)) {
            ASSERT_EQ(' ', line.back());
            std::istringstream numbers(line);
            std::vector<double> values;
            double value;
            while (numbers >> value) {
                values.push_back(value);
            }
            // A row holds two numbers more than there are functions, and the last must be close to
            // 1. Its tolerance is looser than above because the values have passed through text.
            ASSERT_EQ(static_cast<std::size_t>(spline.getNbBSplines() + 2), values.size());
            EXPECT_NEAR(1.0, values.back(), 1e-5);
            ++rows;
        }
        // One row per 0.05 step, both ends included: maxS = 4 gives 81 rows. Rounding absorbs a
        // quotient that falls slightly beside a whole number.
        EXPECT_EQ(static_cast<int>(std::lround(spline.getMaxS() / 0.05)) + 1, rows);
    }
}

TEST(BSplineTest, ClosedCurveIsPeriodic)
{
    for (int k = 2; k <= 4; ++k) {
        const int nB = 6;
        Simple spline;
        spline.init(k, bSplineTestSomeControls(nB), false);
        const std::vector<Vector> controls = bSplineTestSomeControls(nB);
        for (double s = 0.0; s < 6.0; s += 0.09) {
            double x = 0.0, y = 0.0;
            for (int j = 0; j < nB; ++j) {
                // The reference point is the sum of control points weighted by the periodic
                // functions, computed without any of the spline's matrices.
                const double b = periodicBasis(j, k, nB, s);
                x += b * controls[j][0];
                y += b * controls[j][1];
            }
            const Vector p = spline.computeCurvePoint(s);
            EXPECT_NEAR(x, p[0], 1e-12) << "order " << k << " at " << s;
            EXPECT_NEAR(y, p[1], 1e-12) << "order " << k << " at " << s;
        }
        // The end meets the start.
        const Vector start = spline.computeCurvePoint(0.0);
        // 6.0 is maxS for six control points on a closed curve, the upper bound that evaluation
        // still accepts.
        const Vector end = spline.computeCurvePoint(6.0);
        EXPECT_NEAR(start[0], end[0], 1e-12);
        EXPECT_NEAR(start[1], end[1], 1e-12);
    }
}

TEST(BSplineTest, TangentAndNormal)
{
    Simple spline;
    spline.init(4, bSplineTestSomeControls(8), true);
    // Half width of the central difference. maxS is 8 - 4 + 1 = 5 and s stays between 0.1 and 4.9,
    // so both s - h and s + h lie on the curve.
    const double h = 1e-6;
    for (double s = 0.1; s < 4.9; s += 0.37) {
        const Vector a = spline.computeCurvePoint(s - h);
        const Vector b = spline.computeCurvePoint(s + h);
        Vector d = b - a;
        // The tangent has unit length, so only the direction of the chord can be compared.
        d /= d.length();
        const Vector t = spline.computeTangentToCurve(s);
        EXPECT_NEAR(1.0, t.length(), 1e-12);
        EXPECT_NEAR(d[0], t[0], 1e-6) << s;
        EXPECT_NEAR(d[1], t[1], 1e-6) << s;
        const Vector n = spline.computeNormalToCurve(s);
        // The normal is the tangent turned by +90 degrees. That takes one swap and one sign
        // change, hence the exact comparison.
        EXPECT_EQ(-t[1], n[0]);
        EXPECT_EQ(t[0], n[1]);
    }

    Simple flat;
    // A curve collapsed to one point has no direction; the result must be the zero vector, not the
    // NaN that dividing by a zero length would give.
    flat.init(3, std::vector<Vector>(5, bSplineTestPt(0.0, 0.0)), true);
    EXPECT_TRUE(flat.computeTangentToCurve(1.3) == bSplineTestPt(0.0, 0.0));
    EXPECT_TRUE(flat.computeNormalToCurve(1.3) == bSplineTestPt(0.0, 0.0));
}

TEST(BSplineTest, SpanNumberAtTheBounds)
{
    Simple spline;
    spline.init(3, bSplineTestSomeControls(6), true);  // maxS = 4
    // Tolerance beyond maxS: 4.0 + eps / 2 still counts as the last span, 4.0 + 2 * eps is
    // refused. An inner break point belongs to the span on its right (1.0 gives 1), maxS to the
    // last span, and a negative value to span 0.
    const double eps = 1e-5;
    EXPECT_EQ(3, spline.spanNumber(4.0));
    EXPECT_EQ(3, spline.spanNumber(4.0 + eps / 2));
    EXPECT_EQ(0, spline.spanNumber(-1.0));
    EXPECT_EQ(1, spline.spanNumber(1.0));
    EXPECT_EQ(2, spline.spanNumber(2.999));
    for (const double s : {4.0 + 2 * eps, 7.0}) {
        try {
            spline.computeCurvePoint(s);
            FAIL() << s;
        } catch (const MathError& e) {
            expectMessage(e, "Bad parameter value");
        }
    }
    try {
        Spline().computeCurvePoint(0.0);
        FAIL() << "an empty curve evaluated";
    } catch (const MathError& e) {
        expectMessage(e, "Bad parameter value");
    }
}

TEST(BSplineTest, SamplingIntoPointLists)
{
    struct Case {
        bool open;
        double step;
        std::size_t count;
    };
    // A closed curve leaves out s = 5, which would repeat the start; an open one adds it as its
    // last sample. Step 1.7 gives 0, 1.7, 3.4 closed and 0, 1.7, 3.4, 5 open. Step 9 leaves only
    // 0, plus 5 when open.
    const Case cases[] = {{false, 0.5, 10}, {true, 0.5, 11}, {true, 1.7, 4},
                          {false, 1.7, 3},  {true, 9.0, 2},  {false, 9.0, 1}};
    for (const auto& c : cases) {
        Simple spline;
        // Seven points on an open curve of order 3 and five on a closed one both give five spans,
        // so the counts can be compared across cases.
        spline.init(3, bSplineTestSomeControls(c.open ? 7 : 5), c.open);  // maxS = 5
        ASSERT_EQ(5.0, spline.getMaxS());
        Ipp::ListPoint<double> slow, fast;
        fast.push_back(Ipp::Point<double>(99, 99));  // emptied first
        spline.splineToCurve(slow, c.step);
        spline.fastSplineToCurve(fast, c.step);
        ASSERT_EQ(c.count, slow.size()) << c.step;
        ASSERT_EQ(c.count, fast.size()) << c.step;
        for (std::size_t i = 0; i < c.count; ++i) {
            const double s = (c.open && i + 1 == c.count) ? 5.0 : i * c.step;
            const Vector p = spline.computeCurvePoint(s);
            EXPECT_NEAR(p[0], slow[i].x, 1e-15);
            EXPECT_NEAR(p[1], slow[i].y, 1e-15);
            // The fast variant is allowed 1e-12 where the plain one must agree with
            // computeCurvePoint to 1e-15.
            EXPECT_NEAR(p[0], fast[i].x, 1e-12) << c.step << " sample " << i;
            EXPECT_NEAR(p[1], fast[i].y, 1e-12) << c.step << " sample " << i;
        }
    }
}

TEST(BSplineTest, NonPositiveStepIsRefused)
{
    Simple spline;
    spline.init(3, bSplineTestSomeControls(5), true);
    Ipp::ListPoint<double> list;
    // NaN fails every ordered comparison, so a check written as step <= 0 would let it through.
    for (const double step : {0.0, -0.5, std::nan("")}) {
        EXPECT_THROW(spline.splineToCurve(list, step), MathError);
        EXPECT_THROW(spline.fastSplineToCurve(list, step), MathError);
        EXPECT_THROW(spline.setDiscreteStep(step), MathError);
    }
    // The refused values must leave the default step in place.
    EXPECT_EQ(0.1, spline.getDiscreteStep());
}

TEST(BSplineTest, ControlPointsArePaddedOrCut)
{
    Spline spline;
    try {
        spline.setOrChangeControlPoints(bSplineTestSomeControls(3));
        FAIL() << "accepted before init";
    } catch (const MathError& e) {
        expectMessage(e, "Uninitialized  BSpline , use init()");
    }
    EXPECT_TRUE(spline.getControlPoints().empty());

    // Multiplicities 3 + 1 + 1 + 3 make 8 knots, and 8 - 3 leaves 5 functions. Three points are
    // therefore filled up with two at the origin, and of eight only the first five are kept.
    spline.init(3, vec({0, 1, 2, 3}), {3, 1, 1, 3}, true);  // 5 functions
    spline.setOrChangeControlPoints(bSplineTestSomeControls(3));
    ASSERT_EQ(5u, spline.getControlPoints().size());
    EXPECT_TRUE(spline.getControlPoints()[4] == bSplineTestPt(0, 0));
    EXPECT_TRUE(spline.getXControlPoints() ==
                vec({bSplineTestSomeControls(3)[0][0], bSplineTestSomeControls(3)[1][0],
                     bSplineTestSomeControls(3)[2][0], 0, 0}));
    spline.setOrChangeControlPoints(bSplineTestSomeControls(8));
    ASSERT_EQ(5u, spline.getControlPoints().size());
    EXPECT_TRUE(spline.getYControlPoints()[4] == bSplineTestSomeControls(8)[4][1]);
}

TEST(BSplineTest, ScalarSettingsAndMultiplicities)
{
    Spline spline;
    spline.setSmoothParam(2.7);
    EXPECT_EQ(2.7, spline.getSmoothParam());
    EXPECT_EQ(0.1, Spline().getSmoothParam());

    // A longer list is cut to the break points; an open curve gets k at its ends.
    spline.init(4, vec({0, 1, 2}), {1, 2, 1, 5, 5}, true);
    EXPECT_EQ((std::vector<int>{4, 2, 4}), spline.getKnotMultiplicities());
    // The ends of a closed curve are the same point, so the last multiplicity is taken from the
    // first: 9 becomes 2.
    spline.init(3, vec({0, 1, 2, 3}), {2, 1, 1, 9}, false);
    EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), spline.getKnotMultiplicities());

    // These setters only store their value. The span count still comes from the four break points
    // of the last init.
    spline.setOrder(7);
    spline.setOpen(true);
    EXPECT_EQ(7, spline.getOrder());
    EXPECT_TRUE(spline.getOpen());
    EXPECT_EQ(3, spline.getNbSpans());  // nothing recomputed
}

TEST(BSplineTest, DerivativePowers)
{
    Simple spline;
    spline.init(4, bSplineTestSomeControls(5), true);
    Vector v(4);
    // Entry i is the n-th derivative of s^i, and 0 where i < n. At s = 0.5 the first derivatives
    // are 0, 1, 1, 0.75. The same v is reused, so every call must also overwrite the entries that
    // become 0.
    spline.computeDerivParamPowers(0.5, 1, v);
    EXPECT_TRUE(v == vec({0, 1, 2 * 0.5, 3 * 0.25}));
    spline.computeDerivParamPowers(0.5, 2, v);
    EXPECT_TRUE(v == vec({0, 0, 2, 6 * 0.5}));
    spline.computeDerivParamPowers(0.5, 3, v);
    EXPECT_TRUE(v == vec({0, 0, 0, 6}));
    // A derivative beyond the degree, 3 here, is not an error; it is zero throughout.
    spline.computeDerivParamPowers(0.5, 4, v);
    EXPECT_TRUE(v == vec({0, 0, 0, 0}));

    Vector shortVector(3);
    // The vector must have as many entries as the order, 4, and the derivative number starts at 1.
    const struct {
        int n;
        Vector* v;
        const char* message;
    } errors[] = {{1, &shortVector, "Size Error on derivative param powers vector"},
                  {0, &v, "Erroneous param nth"}};
    for (const auto& e : errors) {
        try {
            spline.computeDerivParamPowers(0.5, e.n, *e.v);
            FAIL() << e.message;
        } catch (const MathError& error) {
            expectMessage(error, e.message);
        }
    }
    try {
        Spline first;
        // Order 1 is refused by init itself, with the message used for a bad derivative number.
        first.init(1, vec({0, 1, 2}), {1, 1, 1}, true);
        FAIL() << "order 1 accepted";
    } catch (const MathError& error) {
        expectMessage(error, "Erroneous param nth");
    }
}

TEST(BSplineTest, MetricMatricesOverTheSamples)
{
    // Order 2 (a polyline): sum of G is the sampled length, the rows of the
    // derivative metric sum to zero (the derivatives of a partition of unity).
    Simple spline;
    spline.init(2, bSplineTestSomeControls(5), true);  // maxS = 4, samples 0, 0.1, ..., 3.9
    const Matrix& G = spline.metric();
    const Matrix& G2 = spline.metricBis();
    ASSERT_EQ(5, G.getRow());
    double total = 0.0;
    for (int i = 0; i < 5; ++i) {
        double rowSum = 0.0;
        for (int j = 0; j < 5; ++j) {
            // Each sample adds step * B_i * B_j. Over all i and j that is the step times the
            // squared sum of the functions, which is 1, so 40 samples of 0.1 give 4.
            total += G.at(i, j);
            rowSum += G2.at(i, j);
            EXPECT_EQ(G.at(i, j), G.at(j, i));
        }
        EXPECT_NEAR(0.0, rowSum, 1e-12);
    }
    EXPECT_NEAR(4.0, total, 1e-12);
    // Slopes of +-1: G2(1, 2) counts the samples on span 1, found by the same
    // repeated addition (0.1 added ten times stays below 1).
    int onSpan1 = 0;
    // The 1e-5 margin keeps an accumulated s that lands just under 4.0 from counting as a further
    // sample.
    for (double s = 0.0; s < 4.0 - 1e-5; s += 0.1) {
        onSpan1 += (s >= 1.0 && s < 2.0) ? 1 : 0;
    }
    EXPECT_EQ(9, onSpan1);
    // Function 1 has slope +1 on span 0 and -1 on span 1. Eleven samples fall on span 0 and nine
    // on span 1, so 20 * 0.1 = 2. On span 1 functions 1 and 2 have opposite slopes, which makes
    // the next entry negative.
    EXPECT_NEAR(2.0, G2.at(1, 1), 1e-12);
    EXPECT_NEAR(-0.1 * onSpan1, G2.at(1, 2), 1e-12);

    // Changing the step must rebuild the matrices: 8 samples of 0.5 again total 4, whereas sums
    // kept with the wrong weight would not.
    spline.setDiscreteStep(0.5);
    total = 0.0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            total += spline.metric().at(i, j);
        }
    }
    EXPECT_NEAR(4.0, total, 1e-12);
}

TEST(BSplineTest, CopiesKeepTheirOwnCurve)
{
    Simple original;
    original.init(3, bSplineTestSomeControls(6), true);
    Simple copy(original);
    const Vector before = original.computeCurvePoint(1.5);
    // Reinitialising the copy would show up in the first curve if the two shared storage. That
    // curve is compared exactly, since nothing about it may change.
    copy.init(3, std::vector<Vector>(6, bSplineTestPt(1, 1)), true);
    EXPECT_TRUE(original.computeCurvePoint(1.5) == before);
    EXPECT_TRUE(copy.computeCurvePoint(1.5).equals(bSplineTestPt(1, 1), 1e-12));
}
